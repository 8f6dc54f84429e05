// A restore cut off at every call it makes to the file seam, by a kill and
// by a power cut there, on the sample pair upgraded once: the next command
// of the real tool finishes it or clears what it left, so that the pair is
// exactly the old one or exactly the restored one, never a database beside
// another's journal, with nothing staged left and the files it replaced
// kept in a before-restore set.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "driver/restore.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/captured_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/scoped_language.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr const char* kDatabases[] = {"vemradb.dat", "VarUruzuvozi.dat"};

// Rows committed to the main database and left in its -wal file, as a client
// that was cut off leaves them.
void CommitToTheWal(const fs::path& database, const std::string& statements) {
    testing_db::SqliteFile file(database, SQLITE_OPEN_READWRITE);
    ASSERT_EQ(sqlite3_db_config(file.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    file.Execute("pragma journal_mode=wal; pragma wal_autocheckpoint=0; create table if not exists wal_rows(n); " +
                 statements);
}

// The database files of a directory by name, as their bytes: both
// databases, their journals and the -wal index.
using Files = std::map<std::string, std::string>;
Files DatabaseFiles(const fs::path& directory, bool withIndex = true) {
    Files files;
    for (const std::string database : kDatabases) {
        for (const char* ending : {"", "-wal", "-journal", "-shm"}) {
            if (!withIndex && std::string(ending) == "-shm") continue;
            const fs::path file = directory / (database + ending);
            if (fs::exists(file)) files[database + ending] = reliability::ReadBytes(file);
        }
    }
    return files;
}

// The rows of `files` as the engine reads them, from a copy of their own.
reliability::Outcome ContentOf(const Files& files) {
    const ScratchDirectory copy;
    for (const auto& [name, bytes] : files) {
        if (!name.ends_with("-shm")) std::ofstream(copy / name, std::ios::binary) << bytes;
    }
    return reliability::DumpOutcome(copy.path());
}

fs::path BackupSet(const fs::path& client, const std::string& ending) {
    for (const fs::directory_entry& entry : fs::directory_iterator(client / "dbupgrade-backup")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".partial") && name.ends_with("-before-restore") == (ending == "-before-restore")) {
            return entry.path();
        }
    }
    return {};
}

// Whether a before-restore set in the client's backups holds `files`.
bool KeptInABeforeRestoreSet(const fs::path& client, const Files& files) {
    for (const fs::directory_entry& entry : fs::directory_iterator(client / "dbupgrade-backup")) {
        if (entry.path().filename().string().ends_with("-before-restore") &&
            DatabaseFiles(entry.path(), false) == files) {
            return true;
        }
    }
    return false;
}

// The sample pair upgraded once by the tool, with the backup it made; with
// `wal`, rows left in a -wal file of the main database both before the run
// (so that the backup holds one) and after it.
struct Prepared {
    ScratchDirectory directory;
    Files old;       // the pair as the restore finds it
    Files restored;  // the pair as the backup holds it
    reliability::Outcome restoredUpgraded;
};

void Prepare(bool wal, Prepared& prepared) {
    const fs::path client = prepared.directory.path();
    testing_db::BuildSampleDatabases(client);
    if (wal) CommitToTheWal(client / "vemradb.dat", "insert into wal_rows values(1), (2), (3);");
    const testing_db::ToolRun run = testing_db::RunTool(client);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    if (wal) CommitToTheWal(client / "vemradb.dat", "insert into wal_rows values(4);");
    prepared.old = DatabaseFiles(client);
    prepared.restored = DatabaseFiles(BackupSet(client, ""));
    ASSERT_EQ(prepared.old.count("vemradb.dat-wal"), wal ? 1u : 0u);
    ASSERT_EQ(prepared.restored.count("vemradb.dat-wal"), wal ? 1u : 0u);

    const ScratchDirectory reference;
    fs::copy(client, reference.path(), fs::copy_options::recursive);
    ASSERT_EQ(testing_db::RunTool(reference.path(), {"--restore"}).exitStatus, 0);
    ASSERT_EQ(DatabaseFiles(reference.path()), prepared.restored);
    ASSERT_EQ(testing_db::RunTool(reference.path()).exitStatus, 0);
    prepared.restoredUpgraded = reliability::DumpOutcome(reference.path());
}

enum class Next { Restore, Run };

struct Case {
    const char* name;
    bool wal;
    bool powerCut;
    Next next;
};

const Case kCases[] = {
    {"Killed_ThenRestore", false, false, Next::Restore},         {"Killed_ThenARun", false, false, Next::Run},
    {"PowerCut_ThenRestore", false, true, Next::Restore},        {"PowerCut_ThenARun", false, true, Next::Run},
    {"WithWal_Killed_ThenRestore", true, false, Next::Restore},  {"WithWal_Killed_ThenARun", true, false, Next::Run},
    {"WithWal_PowerCut_ThenRestore", true, true, Next::Restore}, {"WithWal_PowerCut_ThenARun", true, true, Next::Run},
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class InterruptedRestoreTest : public testing::TestWithParam<Case> {};

TEST_P(InterruptedRestoreTest, TheNextCommandLeavesThePairOldOrRestored) {
    const Case& test = GetParam();
    Prepared prepared;
    Prepare(test.wal, prepared);
    const reliability::Outcome oldContent = ContentOf(prepared.old);
    const reliability::Outcome restoredContent = ContentOf(prepared.restored);
    // Every row committed to a -wal file is read with its database.
    const auto walRows = [](const reliability::Outcome& content) {
        const reliability::DatabaseDump& main = content.at("vemradb.dat");
        return main.count("wal_rows") != 0 ? main.at("wal_rows").size() : 0u;
    };
    EXPECT_EQ(walRows(oldContent), test.wal ? 4u : 0u);
    EXPECT_EQ(walRows(restoredContent), test.wal ? 3u : 0u);
    // The tool without the library: a run finishes or clears the restore and
    // then stops where it would bind the library (2), so that the pair it
    // leaves can be compared byte for byte.
    const ScratchDirectory tools;
    const fs::path tool = testing_db::InstallTool(tools.path());
    fs::remove(tools / "libvemradb.so");

    // Each outcome is run through a real upgrade once.
    bool oldUpgraded = false;
    bool restoredUpgraded = false;
    uint64_t cutOffs = 0;
    for (uint64_t operation = 1;; ++operation) {
        const std::string where = "cut off at call " + std::to_string(operation);
        const ScratchDirectory scratch;
        const fs::path client = scratch / "client";
        fs::copy(prepared.directory.path(), client, fs::copy_options::recursive);
        fs::remove(client / "libvemradb.so");
        bool completed = false;
        {
            const reliability::InDirectory in(client);
            testing_db::FaultyFileSystem files(scratch / "stash");
            files.KillAt(operation);
            {
                const testing_db::CapturedConsole console;
                upgrade::Restore(files, "");
            }
            completed = !files.Killed();
            if (test.powerCut) {
                ASSERT_EQ(files.PowerCut(), "") << where;
            }
        }
        if (completed) break;
        ++cutOffs;

        const testing_db::ToolRun next = testing_db::RunProgram(
            tool, client,
            test.next == Next::Restore ? std::vector<std::string>{"--restore"} : std::vector<std::string>{});
        ASSERT_EQ(next.exitStatus, test.next == Next::Restore ? 0 : 2) << where << "\n" << next.errors;
        const Files now = DatabaseFiles(client);
        const bool restored = now == prepared.restored;
        ASSERT_TRUE(restored || (test.next == Next::Run && now == prepared.old)) << where << "\n" << next.errors;
        for (const std::string& name : reliability::EntryNames(client)) {
            EXPECT_FALSE(name.ends_with(".dbupgrade-restore") || name.starts_with("dbupgrade-restore.txt"))
                << where << ": " << name;
        }
        if (restored) {
            Files old = prepared.old;
            old.erase("vemradb.dat-shm");
            EXPECT_TRUE(KeptInABeforeRestoreSet(client, old)) << where;
        }
        // A --restore after the one it finished keeps the pair as that one
        // left it.
        if (next.errors.find(" was cut off; it is finished now: ") != std::string::npos) {
            EXPECT_TRUE(test.next == Next::Run || KeptInABeforeRestoreSet(client, prepared.restored)) << where;
        }

        bool& upgraded = restored ? restoredUpgraded : oldUpgraded;
        if (upgraded) continue;
        upgraded = true;
        EXPECT_EQ(ContentOf(now), restored ? restoredContent : oldContent) << where;
        const testing_db::ToolRun run = testing_db::RunTool(client);
        ASSERT_EQ(run.exitStatus, 0) << where << "\n" << run.errors;
        EXPECT_EQ(reliability::DumpOutcome(client), restored ? prepared.restoredUpgraded : oldContent) << where;
    }
    EXPECT_GT(cutOffs, 100u);
    EXPECT_TRUE(restoredUpgraded);
    if (test.next == Next::Run) {
        EXPECT_TRUE(oldUpgraded);
    }
    std::cout << "cut off at each of " << cutOffs << " calls\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedRestoreTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Root restores in a folder of another user's and is cut off at its first
// move: what it left is that user's, so that the user's own next --restore
// trusts the record and finishes it.
TEST(InterruptedRootRestoreTest, IsFinishedByTheFoldersOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root restores in another user's folder";
    Prepared prepared;
    Prepare(false, prepared);
    const testing_db::UserScratchDirectory scratch;
    const fs::path client = scratch / "client";
    fs::copy(prepared.directory.path(), client, fs::copy_options::recursive);
    fs::remove(client / "libvemradb.so");
    testing_db::GiveToUnprivileged(client);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(client)) {
        testing_db::GiveToUnprivileged(entry.path());
    }
    fs::create_directory(scratch / "tool");
    const fs::path tool = testing_db::InstallTool(scratch / "tool");
    fs::remove(scratch / "tool" / "libvemradb.so");
    testing_db::GiveToUnprivileged(scratch / "tool");
    testing_db::GiveToUnprivileged(tool);
    {
        // A first restore through the seam finds the number of its first move.
        const ScratchDirectory copy;
        fs::copy(client, copy / "client", fs::copy_options::recursive);
        const reliability::InDirectory in(copy / "client");
        testing_db::FaultyFileSystem counted(copy / "stash");
        const testing_db::CapturedConsole console;
        ASSERT_EQ(upgrade::Restore(counted, ""), upgrade::kExitDone);
        const std::vector<std::string>& log = counted.Log();
        const auto move = std::find_if(log.begin(), log.end(),
                                       [](const std::string& call) { return call.starts_with("Replace "); });
        ASSERT_NE(move, log.end());
        const reliability::InDirectory inClient(client);
        testing_db::FaultyFileSystem files(scratch / "stash");
        files.KillAt(static_cast<uint64_t>(move - log.begin()) + 1);
        upgrade::Restore(files, "");
        ASSERT_TRUE(files.Killed());
    }

    const testing_db::ToolRun next = testing_db::RunProgram(tool, client, {"--restore"}, {.unprivileged = true});
    ASSERT_EQ(next.exitStatus, 0) << next.errors;
    EXPECT_NE(next.errors.find(" was cut off; it is finished now: "), std::string::npos) << next.errors;
    EXPECT_EQ(DatabaseFiles(client), prepared.restored);
}
