// Runs of the real tool, installed apart from the working directory and
// started there by its path, that its checks before the run refuse: no main
// database in the working directory (with and without one in the tool's own
// directory), a database file another process holds (in a read transaction,
// under a write lock, or merely open), too little room on the volume, and a
// start version that is no whole number; a held file and a usage error
// also for a user whose language is Chinese. Each refusal is its one line with
// its status: nothing is sent (the room is checked once the engine's quick
// checks and the version queries have been answered, so only those reads),
// both files stay as they were, and nothing is
// created in the working directory but, for a refusal made after the run log
// opens, the log (which keeps the line) and the run lock. A missing
// arbitrage database is still created and upgraded. --status gives the same
// lines as warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr uintmax_t kMiB = 1024 * 1024;

// The working directory with the sample pair, and the tool's own directory.
struct Directories {
    fs::path work;
    fs::path tool;
};

// What the case does to the directories; gives what must last for the run
// (another process holding a file, a small volume).
using SetUp = std::function<std::shared_ptr<void>(const Directories&)>;

struct CheckCase {
    const char* name;
    SetUp setUp;
    std::vector<std::string> arguments;
    int exitStatus;
    // The line on standard error; "{work}" and "{tool}" stand for the
    // directories, "{backup}" for the backup's figure, "{needed}", "{steps}"
    // and "{free}" for figures of the room line. Empty: the run goes
    // through.
    std::string line;
    bool logged = false;        // refused after the run log opened
    bool needsVolume = false;   // a small filesystem of its own
    bool readsFirst = false;    // refused once the versions have been read
    const char* language = nullptr;  // the LANG of the run; none reads English
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

std::shared_ptr<void> Nothing(const Directories&) { return nullptr; }

SetUp Removed(const char* file) {
    return [=](const Directories& dirs) {
        fs::remove(dirs.work / file);
        return nullptr;
    };
}

std::shared_ptr<void> MainBesideTheTool(const Directories& dirs) {
    fs::rename(dirs.work / kMainFile, dirs.tool / kMainFile);
    return nullptr;
}

SetUp HeldBy(const char* file, reliability::LockHolder::Kind kind) {
    return [=](const Directories& dirs) {
        return std::make_shared<reliability::LockHolder>(dirs.work / file, std::chrono::hours(1), kind);
    };
}

SetUp OpenIn(const char* file) {
    return [=](const Directories& dirs) {
        return std::make_shared<reliability::FileHolder>(dirs.work / file, reliability::FileHolder::Kind::Open);
    };
}

// The working directory on a volume with 8 MiB beyond its files: less than
// the backup and the 16 MiB the first step asks for.
std::shared_ptr<void> TooLittleRoom(const Directories& dirs) {
    const std::string main = reliability::ReadBytes(dirs.work / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(dirs.work / kArbitrageFile);
    fs::remove(dirs.work / kMainFile);
    fs::remove(dirs.work / kArbitrageFile);
    auto volume = std::make_shared<reliability::Volume>(dirs.work, main.size() + arbitrage.size() + 8 * kMiB);
    std::ofstream(dirs.work / kMainFile, std::ios::binary) << main;
    std::ofstream(dirs.work / kArbitrageFile, std::ios::binary) << arbitrage;
    return volume;
}

constexpr char kNoMain[] =
    "There is no vemradb.dat in the working directory {work}: run dbupgrade in the client's directory.\n";
constexpr char kHeld[] = " is open in another program; close the client and run dbupgrade again.\n";
using Kind = reliability::LockHolder::Kind;

const CheckCase kCases[] = {
    {"MainMissing", Removed(kMainFile), {}, 6, kNoMain},
    {"MainMissingWithAStartVersion", Removed(kMainFile), {"150"}, 6, kNoMain},
    {"MainBesideTheTool", MainBesideTheTool, {}, 6,
     "There is no vemradb.dat in the working directory {work}; the tool's own directory {tool} holds one: run "
     "dbupgrade there (cd {tool}).\n"},
    {"MainMissingWithNoWait", Removed(kMainFile), {"--no-wait"}, 6, kNoMain},
    // A restore started elsewhere (C:\Windows\System32) finds no backup
    // and would leave its log there.
    {"RestoreWithNeitherMainNorBackups", Removed(kMainFile), {"--restore"}, 6,
     "There is neither vemradb.dat nor dbupgrade-backup in the working directory {work}: run dbupgrade --restore "
     "in the client's directory.\n"},
    {"RestoreOfAFolderBesideTheTool", MainBesideTheTool, {"--no-wait", "--restore", "2027-01-04_10-00-00"}, 6,
     "There is neither vemradb.dat nor dbupgrade-backup in the working directory {work}; the tool's own directory "
     "{tool} holds vemradb.dat: run dbupgrade --restore there (cd {tool}).\n"},
    // Still created and upgraded, as for an older client that had none: the
    // verdict finds it without the client's own tables, which the steps only
    // add to, and complete.
    {"ArbitrageMissing", Removed(kArbitrageFile), {}, 0, ""},
    {"MainInAReadTransaction", HeldBy(kMainFile, Kind::Read), {}, 7, std::string(kMainFile) + kHeld, true},
    {"MainUnderAWriteLock", HeldBy(kMainFile, Kind::Write), {}, 7, std::string(kMainFile) + kHeld, true},
    {"ArbitrageUnderAWriteLock", HeldBy(kArbitrageFile, Kind::Write), {}, 7, std::string(kArbitrageFile) + kHeld,
     true},
    {"MainOpenWithoutALock", OpenIn(kMainFile), {}, 7, std::string(kMainFile) + kHeld, true},
    {"ArbitrageOpenWithoutALock", OpenIn(kArbitrageFile), {}, 7, std::string(kArbitrageFile) + kHeld, true},
    {"TooLittleRoom", TooLittleRoom, {}, 8,
     "Too little room on the volume of {work}: the run needs about {needed} MiB at its peak (the backup {backup} "
     "MiB, the steps {steps} MiB), {free} MiB are free; free space there and run dbupgrade again.\n",
     true, true, true},
    {"LetterOForAZero", Nothing, {"2O1"}, 4,
     "dbupgrade: \"2O1\" is neither a start version nor an option\ndbupgrade --help shows the options\n"},
    {"TextAfterTheNumber", Nothing, {"150abc"}, 4,
     "dbupgrade: \"150abc\" is neither a start version nor an option\ndbupgrade --help shows the options\n"},
    {"MainUnderAWriteLockForAChineseUser", HeldBy(kMainFile, Kind::Write), {}, 7,
     testing_db::Gbk("vemradb.dat 已被其他程序打开；请关闭客户端，然后重新运行 dbupgrade。\n"), true, false, false,
     "zh_CN.UTF-8"},
    {"LetterOForAZeroForAChineseUser", Nothing, {"2O1"}, 4,
     testing_db::Gbk("dbupgrade: \"2O1\" 既不是起始版本，也不是选项\ndbupgrade --help 列出可用的选项\n"), false, false,
     false, "zh_CN.UTF-8"},
};

std::optional<std::string> BytesIfThere(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return reliability::ReadBytes(file);
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

// Tenths of a MiB rounded up, as the room line gives what is needed.
std::string MebibytesUp(uintmax_t bytes) {
    const uintmax_t tenths = (bytes * 10 + kMiB - 1) / kMiB;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Whether `errors` is `expected`, with "{needed}", "{steps}" and "{free}"
// each standing for a figure such as "7.9"; and what is needed more than
// what is free.
bool MatchesWithFigures(const std::string& errors, const std::string& expected) {
    std::string pattern;
    std::vector<std::string> names;
    for (size_t at = 0; at < expected.size();) {
        bool placeholder = false;
        for (const char* name : {"{needed}", "{steps}", "{free}"}) {
            if (expected.compare(at, std::strlen(name), name) == 0) {
                pattern += "([0-9]+\\.[0-9])";
                names.push_back(name);
                at += std::strlen(name);
                placeholder = true;
                break;
            }
        }
        if (placeholder) continue;
        if (std::strchr("\\^$.|?*+()[]{}", expected[at]) != nullptr) pattern += '\\';
        pattern += expected[at++];
    }
    std::smatch match;
    if (!std::regex_match(errors, match, std::regex(pattern))) return false;
    std::map<std::string, double> figures;
    for (size_t i = 0; i < names.size(); ++i) figures[names[i]] = std::stod(match[i + 1].str());
    return !figures.contains("{needed}") || figures["{needed}"] > figures["{free}"];
}

class RunChecksTest : public testing::TestWithParam<CheckCase> {};

TEST_P(RunChecksTest, RefusesWithItsLineAndStatusAndSendsNothing) {
    const CheckCase& c = GetParam();
    if (c.needsVolume && reliability::Volume::Refused()) {
        GTEST_SKIP() << "needs a small filesystem of its own: " << *reliability::Volume::Refused();
    }
    // Declared first, so that a volume on the working directory is unmounted
    // before the directory is removed.
    const ScratchDirectory scratch;
    const Directories dirs{scratch / "work", scratch / "tool"};
    fs::create_directories(dirs.work);
    fs::create_directories(dirs.tool);
    const fs::path statementLog = scratch / "statements.log";
    const fs::path tool = testing_db::InstallTool(dirs.tool, reliability::kInterruptingLibrary);
    testing_db::BuildSampleDatabases(dirs.work);
    const std::shared_ptr<void> lasting = c.setUp(dirs);

    const std::optional<std::string> mainBefore = BytesIfThere(dirs.work / kMainFile);
    const std::optional<std::string> arbitrageBefore = BytesIfThere(dirs.work / kArbitrageFile);
    const std::set<std::string> entriesBefore = reliability::EntryNames(dirs.work);
    std::string line = c.line;
    Replace(line, "{work}", fs::canonical(dirs.work).string());
    Replace(line, "{tool}", fs::canonical(dirs.tool).string());
    if (mainBefore && arbitrageBefore) {
        const uintmax_t backup = mainBefore->size() + arbitrageBefore->size();
        Replace(line, "{backup}", MebibytesUp(backup));
    }

    testing_db::ToolOptions options;
    options.environment = {"DBUPGRADE_STATEMENT_LOG=" + statementLog.string()};
    if (c.language != nullptr) options.environment.push_back(std::string("LANG=") + c.language);
    options.timeLimit = std::chrono::seconds(120);
    const testing_db::ToolRun run = testing_db::RunProgram(tool, dirs.work, c.arguments, options);
    const std::vector<reliability::LoggedStatement> statements = reliability::ReadStatementLog(statementLog);

    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    if (c.line.empty()) {
        EXPECT_EQ(testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(run.errors)),
                  testing_db::kCreatedArbitrageVerdict)
            << run.errors;
        EXPECT_EQ(reliability::QueryInteger(dirs.work / kMainFile, "select dbversion from verinfo;", -1), 201);
        EXPECT_EQ(reliability::QueryInteger(dirs.work / kArbitrageFile, "select ver from verInfo where idx=0;", -1),
                  44);
        return;
    }
    // A check made once the versions are read comes after the version line.
    EXPECT_EQ(run.output, c.readsFirst ? testing_db::Gbk("dbversion: 30, product version: 期货套利客户端 3.0.2") : "");
    if (c.readsFirst) line = "\n" + line;
    EXPECT_TRUE(MatchesWithFigures(run.errors, line))
        << testing_db::Utf8(run.errors) << "expected:\n" << testing_db::Utf8(line);
    for (const reliability::LoggedStatement& statement : statements) {
        const bool read = statement.query || statement.text.rfind("pragma quick_check", 0) == 0;
        EXPECT_TRUE(c.readsFirst && read) << "sent " << statement.text;
    }
    EXPECT_EQ(BytesIfThere(dirs.work / kMainFile), mainBefore);
    EXPECT_EQ(BytesIfThere(dirs.work / kArbitrageFile), arbitrageBefore);
    std::set<std::string> entries = entriesBefore;
    if (c.logged) {
        // A refusal under the lock leaves its result record too.
        entries.insert({"dbupgrade.log", "dbupgrade.lock", "dbupgrade-result.json"});
        EXPECT_NE(reliability::ReadBytes(dirs.work / "dbupgrade-result.json")
                      .find("\"exitStatus\": " + std::to_string(c.exitStatus) + ","),
                  std::string::npos);
        const std::string log = reliability::ReadBytes(dirs.work / "dbupgrade.log");
        EXPECT_NE(log.find("\n" + run.output + run.errors), std::string::npos) << log;
        EXPECT_NE(log.find("dbupgrade ended with exit status " + std::to_string(c.exitStatus)), std::string::npos)
            << log;
    }
    EXPECT_EQ(reliability::EntryNames(dirs.work), entries);
}

// --status says on standard error what a run would refuse; its report on
// standard output stays as it is without the finding, and its exit status
// tells the warning (14) from steps pending alone (13).
TEST(RunChecksStatusTest, StatusWarnsOfAFileOpenInAnotherProgram) {
    for (const char* file : {kMainFile, kArbitrageFile}) {
        const ScratchDirectory dir;
        testing_db::BuildSampleDatabases(dir.path());
        const testing_db::ToolRun plain = testing_db::RunTool(dir.path(), {"--status"});
        ASSERT_EQ(plain.errors, "");
        const reliability::LockHolder holder(dir / file, std::chrono::hours(1), Kind::Write);
        const testing_db::ToolRun held = testing_db::RunTool(dir.path(), {"--status"});
        EXPECT_EQ(plain.exitStatus, 13);
        EXPECT_EQ(held.exitStatus, 14);
        EXPECT_EQ(held.output, plain.output);
        EXPECT_EQ(held.errors, std::string("warning: ") + file + kHeld);
    }
}

// The room finding of --status is the run's own, from the versions its
// report read.
TEST(RunChecksStatusTest, StatusWarnsOfTooLittleRoomForTheRun) {
    if (reliability::Volume::Refused()) {
        GTEST_SKIP() << "needs a small filesystem of its own: " << *reliability::Volume::Refused();
    }
    const ScratchDirectory scratch;
    const Directories dirs{scratch / "work", scratch / "tool"};
    fs::create_directories(dirs.work);
    fs::create_directories(dirs.tool);
    const fs::path tool = testing_db::InstallTool(dirs.tool);
    testing_db::BuildSampleDatabases(dirs.work);
    const std::shared_ptr<void> volume = TooLittleRoom(dirs);
    const testing_db::ToolRun status = testing_db::RunProgram(tool, dirs.work, {"--status"}, {});
    EXPECT_EQ(status.exitStatus, 14) << status.errors;
    EXPECT_EQ(status.errors.rfind("warning: too little room on the volume of " + fs::canonical(dirs.work).string() +
                                      ": the run needs about ",
                                  0),
              0u)
        << status.errors;
}

INSTANTIATE_TEST_SUITE_P(Checks, RunChecksTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
