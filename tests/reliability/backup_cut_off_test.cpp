// A backup cut off at each of its file operations, by a kill and by a kill
// followed by a power cut, over the sample pair and over a pair whose main
// database keeps committed rows in its -wal: the databases stay as they were,
// no folder is taken for a whole backup that is not one, and the next
// command (a plain run, or a --restore once the set had its final name)
// ends as after no cut at all. And a disk that fills while backup.txt is
// written: no set, and the backup refused, so that the run sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/backup.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/captured_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr char kBackups[] = "dbupgrade-backup";

// The database files of a directory and their journals, by name.
using Files = std::map<std::string, std::string>;
Files DatabaseFiles(const fs::path& directory) {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kMainFile) || name.starts_with(kArbitrageFile)) {
            files[name] = reliability::ReadBytes(entry.path());
        }
    }
    return files;
}

// The names of the files that differ, are missing or are new; only names,
// so that a failure does not print whole databases.
std::string Differing(const Files& now, const Files& before) {
    std::string names;
    for (const auto& [name, bytes] : before) {
        if (now.count(name) == 0 || now.at(name) != bytes) names += " " + name;
    }
    for (const auto& [name, bytes] : now) {
        if (before.count(name) == 0) names += " " + name + " (new)";
    }
    return names;
}

// What is wrong with `folder` as a whole backup of `pair`: backup.txt names
// every file of the pair at its size and SHA-256, and the copies are the
// pair's bytes. Empty when it is whole.
std::string NotWhole(const fs::path& folder, const Files& pair) {
    if (!fs::is_regular_file(folder / "backup.txt")) return "no backup.txt";
    std::istringstream record(reliability::ReadBytes(folder / "backup.txt"));
    std::set<std::string> named;
    bool ended = false;
    for (std::string line; std::getline(record, line);) {
        ended = line == "end";
        if (!line.starts_with("file: ")) continue;
        std::istringstream fields(line.substr(6));
        std::string name, checksum;
        uintmax_t size = 0;
        fields >> name >> size >> checksum;
        named.insert(name);
        const fs::path copy = folder / name;
        if (!fs::is_regular_file(copy)) return name + " missing";
        if (fs::file_size(copy) != size) return name + " not of the recorded size";
        if (reliability::Sha256Sum(copy) != checksum) return name + " not of the recorded checksum";
        if (pair.count(name) == 0 || reliability::ReadBytes(copy) != pair.at(name)) return name + " not the pair's";
    }
    if (!ended) return "backup.txt without its end";
    for (const auto& [name, bytes] : pair) {
        if (named.count(name) == 0) return name + " not in backup.txt";
    }
    return {};
}

std::vector<std::string> FolderNames(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / kBackups, missing)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The names --status lists as verified.
std::vector<std::string> ListedAsVerified(const std::string& status) {
    std::vector<std::string> names;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ") || !line.ends_with(", verified")) continue;
        names.push_back(line.substr(2, line.find(':') - 2));
    }
    return names;
}

// A pair as a client leaves it, built once, and the pair an uninterrupted
// run makes of it.
struct Pair {
    ScratchDirectory pristine;
    Files files;
    reliability::Outcome upgraded;
    Files upgradedFiles;  // the same files as bytes: an upgrade of one pair gives the same bytes
};

void Upgrade(Pair& pair) {
    pair.files = DatabaseFiles(pair.pristine.path());
    const ScratchDirectory reference;
    fs::copy(pair.pristine.path(), reference.path());
    const testing_db::ToolRun run = testing_db::RunTool(reference.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    pair.upgraded = reliability::DumpOutcome(reference.path());
    pair.upgradedFiles = DatabaseFiles(reference.path());
}

const Pair& SamplePair() {
    static Pair* const pair = [] {
        auto* made = new Pair;
        testing_db::BuildSampleDatabases(made->pristine.path());
        Upgrade(*made);
        return made;
    }();
    return *pair;
}

// The main database in WAL mode with a table and rows committed to the
// -wal only, as a client killed before its checkpoint leaves it: copied
// while the connection that wrote them is still open.
const Pair& PairWithAWal() {
    static Pair* const pair = [] {
        auto* made = new Pair;
        const ScratchDirectory built;
        testing_db::BuildSampleDatabases(built.path());
        testing_db::SqliteFile writer(built / kMainFile, SQLITE_OPEN_READWRITE);
        writer.Execute(
            "pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
            "create table kept_in_wal(n integer, note text);"
            "insert into kept_in_wal values(1, 'only in the wal'), (2, 'also');");
        for (const std::string name : {kMainFile, kArbitrageFile, "vemradb.dat-wal"}) {
            fs::copy_file(built / name, made->pristine / name);
        }
        Upgrade(*made);
        EXPECT_GT(made->files.at("vemradb.dat-wal").size(), 0u);
        return made;
    }();
    return *pair;
}

struct CutOff {
    bool taken = false;    // Take gave a set
    bool reached = false;  // the backup got to the operation
    bool named = false;    // the set had its final name by then
    std::string line;      // what Take gave, or the failure it printed
    std::vector<std::string> log;
};

// A run's backup in `client` through the seam, cut off at `operation` (none
// when 0), then the power cut if asked for.
CutOff TakeBackup(const fs::path& client, const fs::path& stash, uint64_t operation, bool powerCut,
                  uint64_t failAt = 0, const std::string& failure = "") {
    CutOff cut;
    const reliability::InDirectory working(client);
    testing_db::FaultyFileSystem files(stash);
    if (operation > 0) files.KillAt(operation);
    if (failAt > 0) files.FailAt(failAt, failure);
    {
        const testing_db::CapturedConsole console;
        upgrade::RunBackup backup(files);
        const std::optional<std::string> line = backup.Take({30, std::nullopt});
        cut.taken = line.has_value();
        cut.line = line ? *line : console.errors;
    }
    cut.reached = files.Killed();
    cut.log = files.Log();
    for (size_t at = 0; at < cut.log.size(); ++at) {
        const std::string& entry = cut.log[at];
        if (entry.starts_with("Rename ") && entry.find(".partial -> ") != std::string::npos) {
            cut.named = at + 1 < operation;
        }
    }
    if (powerCut) {
        EXPECT_EQ(files.PowerCut(), "") << operation;
    }
    return cut;
}

// Jobs run side by side: the kill points are many.
constexpr size_t kTogether = 16;
void RunTogether(const std::vector<std::function<void()>>& jobs) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t i = 0; i < kTogether; ++i) {
        workers.emplace_back([&] {
            for (size_t job = next++; job < jobs.size(); job = next++) jobs[job]();
        });
    }
    for (std::thread& worker : workers) worker.join();
}

// One dump at a time: side by side, SQLite's shared mutexes take longer
// than the dumps.
reliability::Outcome DumpAlone(const fs::path& directory) {
    static std::mutex dumping;
    const std::lock_guard<std::mutex> alone(dumping);
    return reliability::DumpOutcome(directory);
}

struct Case {
    const char* name;
    const char* what;
    bool powerCut;
    const Pair& (*pair)();
};

const Case kCases[] = {
    {"Killed", "killed", false, SamplePair},
    {"KilledThenPowerCut", "killed, then the power cut", true, SamplePair},
    {"KilledWithAWal", "killed, with a -wal", false, PairWithAWal},
    {"KilledThenPowerCutWithAWal", "killed, then the power cut, with a -wal", true, PairWithAWal},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// What follows a cut: checks made at once, and jobs run side by side.
using Next = std::function<void(const std::string& where, const Pair& pair, const fs::path& client,
                                const CutOff& cut, std::vector<std::function<void()>>& jobs)>;

// For every operation n of the case's backup until one completes without
// reaching n: a client directory with the pair and the tool, its backup cut
// off at n, then `next`. Gives the number of cuts.
size_t ForEachCutOff(const Case& c, const Next& next) {
    size_t points = 0;
    {
        const Pair& pair = c.pair();
        const ScratchDirectory scratch;
        // Installed once and linked into each client: the runs only read it.
        const fs::path tool = scratch / "tool";
        fs::create_directory(tool);
        testing_db::InstallTool(tool);
        std::vector<std::function<void()>> jobs;
        for (uint64_t n = 1;; ++n) {
            const std::string where = std::string(c.what) + " at operation " + std::to_string(n);
            const fs::path client = scratch / std::to_string(n);
            fs::create_directories(client);
            for (const auto& [name, bytes] : pair.files) fs::copy_file(pair.pristine / name, client / name);
            for (const fs::path& installed : fs::directory_iterator(tool)) {
                fs::create_hard_link(installed, client / installed.filename());
            }
            const CutOff cut = TakeBackup(client, scratch / "stash", n, c.powerCut);
            if (!cut.reached) {
                EXPECT_EQ(cut.line.find("The databases are backed up in "), 0u) << cut.line;
                break;
            }
            ++points;
            EXPECT_EQ(Differing(DatabaseFiles(client), pair.files), "") << where;
            next(where, pair, client, cut, jobs);
            if (jobs.size() >= kTogether) {
                RunTogether(jobs);
                jobs.clear();
            }
        }
        RunTogether(jobs);
    }
    return points;
}

// One test for each case, so that each has its own time limit and the cases
// may run side by side.
class BackupCutOffAtEachOperationTest : public testing::TestWithParam<Case> {};

TEST_P(BackupCutOffAtEachOperationTest, LeavesThePairAndNoFalseSetAndTheNextRunEndsAsWithoutTheCut) {
    const auto started = std::chrono::steady_clock::now();
    const size_t points = ForEachCutOff(GetParam(), [](const std::string& where, const Pair& pair,
                                                       const fs::path& client, const CutOff&,
                                                       std::vector<std::function<void()>>& jobs) {
        for (const std::string& name : FolderNames(client)) {
            if (!name.ends_with(".partial")) {
                EXPECT_EQ(NotWhole(client / kBackups / name, pair.files), "") << where << ": " << name;
            }
        }
        jobs.push_back([&pair, client, where] {
            const testing_db::ToolRun status = testing_db::RunProgram(client / "dbupgrade", client, {"--status"});
            for (const std::string& name : ListedAsVerified(status.errors)) {
                EXPECT_EQ(NotWhole(client / kBackups / name, pair.files), "")
                    << where << ": --status lists " << name << " as verified";
            }
            const testing_db::ToolRun run = testing_db::RunProgram(client / "dbupgrade", client, {});
            EXPECT_EQ(run.exitStatus, 0) << where << ": signal " << run.signal << (run.timedOut ? ", timed out" : "")
                                         << ", " << run.elapsed.count() << " ms: " << run.errors;
            // Files of the reference's bytes hold its rows; only others are
            // dumped, which is slow in a sanitized build, to tell how they differ.
            if (DatabaseFiles(client) != pair.upgradedFiles) {
                const auto differences = reliability::CompareOutcomes(pair.upgraded, DumpAlone(client));
                EXPECT_TRUE(differences.empty()) << where << ": " << reliability::Describe(differences);
            }
            for (const std::string& name : FolderNames(client)) {
                EXPECT_FALSE(name.ends_with(".partial")) << where << ": " << name << " left";
            }
            fs::remove_all(client);
        });
    });
    std::cout << points << " cut-off points, each followed by --status and a plain run, in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupCutOffAtEachOperationTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Once the set had its final name, --restore takes it when the cut left it
// whole (a power cut may have taken the name back) and gives the pair back
// as it was; else it refuses and changes nothing.
TEST(BackupCutOffTest, ARestoreAfterTheSetWasNamedGivesThePairBack) {
    size_t restores = 0;
    for (const Case& c : kCases) {
        ForEachCutOff(c, [&](const std::string& where, const Pair& pair, const fs::path& client,
                             const CutOff& cut, std::vector<std::function<void()>>& jobs) {
            if (!cut.named) {
                fs::remove_all(client);
                return;
            }
            ++restores;
            jobs.push_back([&pair, client, where] {
                std::string whole;
                for (const std::string& name : FolderNames(client)) {
                    if (!name.ends_with(".partial") && NotWhole(client / kBackups / name, pair.files).empty()) {
                        whole = name;
                    }
                }
                const testing_db::ToolRun restore = testing_db::RunProgram(client / "dbupgrade", client, {"--restore"});
                if (whole.empty()) {
                    EXPECT_EQ(restore.exitStatus, 10) << where << ": " << restore.errors;
                } else {
                    EXPECT_EQ(restore.exitStatus, 0) << where << ": " << restore.errors;
                    EXPECT_EQ(restore.errors.find("Restored the backup dbupgrade-backup/" + whole + " "), 0u)
                        << where << ": " << restore.errors;
                }
                EXPECT_EQ(Differing(DatabaseFiles(client), pair.files), "") << where;
                fs::remove_all(client);
            });
        });
    }
    EXPECT_GT(restores, 0u);
}

// The disk full while backup.txt is written, through the seam: no set
// under either name, and the line says why.
TEST(BackupCutOffTest, ADiskFullAtTheRecordLeavesNoSet) {
    const Pair& pair = SamplePair();
    const ScratchDirectory scratch;
    const auto client = [&](const std::string& name) {
        const fs::path directory = scratch / name;
        fs::create_directory(directory);
        for (const auto& [file, bytes] : pair.files) fs::copy_file(pair.pristine / file, directory / file);
        return directory;
    };
    const CutOff whole = TakeBackup(client("whole"), scratch / "stash", 0, false);
    ASSERT_TRUE(whole.taken) << whole.line;
    const auto write = std::find_if(whole.log.begin(), whole.log.end(), [](const std::string& line) {
        return line.starts_with("Write ") && line.find("/backup.txt ") != std::string::npos;
    });
    ASSERT_NE(write, whole.log.end());
    const uint64_t operation = static_cast<uint64_t>(write - whole.log.begin()) + 1;

    const fs::path full = client("full");
    const CutOff failed = TakeBackup(full, scratch / "stash", 0, false, operation, "No space left on device");
    EXPECT_FALSE(failed.taken);
    EXPECT_EQ(failed.line.find("The backup before the upgrade failed: "), 0u) << failed.line;
    EXPECT_NE(failed.line.find("backup.txt: No space left on device. Nothing was changed: "), std::string::npos)
        << failed.line;
    EXPECT_EQ(FolderNames(full), std::vector<std::string>{});
    EXPECT_EQ(Differing(DatabaseFiles(full), pair.files), "");
}

}  // namespace
