// The backup of real runs on the sample pair: one verified set with its
// description before the first write, none when both databases are current,
// a backup that cannot be made stops the run before anything is sent, and
// old ones are pruned. --restore puts a set back byte for byte and keeps the
// files it replaced, takes the run lock and refuses beside another program,
// and --status lists the backups. A run that ends unfinished leaves a record
// that keeps its backup for the next run, with either line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/backup.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";

std::vector<fs::path> BackupFolders(const fs::path& directory) {
    std::vector<fs::path> folders;
    if (!fs::exists(directory / "dbupgrade-backup")) return folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / "dbupgrade-backup")) {
        folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool AnyExecute(const fs::path& statementLog) {
    for (const reliability::LoggedStatement& statement : reliability::ReadStatementLog(statementLog)) {
        if (!statement.query) return true;
    }
    return false;
}

TEST(BackupTest, ARunLeavesOneVerifiedBackupOfThePairAsItWas) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const std::string main = reliability::ReadBytes(dir / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(dir / kArbitrageFile);

    const testing_db::ToolRun run = testing_db::RunTool(dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<fs::path> folders = BackupFolders(dir.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = folders[0].filename().string();
    EXPECT_EQ(name.size(), 19u) << name;
    EXPECT_EQ(reliability::ReadBytes(folders[0] / kMainFile), main);
    EXPECT_EQ(reliability::ReadBytes(folders[0] / kArbitrageFile), arbitrage);
    const std::string description = reliability::ReadBytes(folders[0] / "backup.txt");
    for (const std::string& line :
         {std::string("dbupgrade 1.0.0 backup\n"), std::string("\nvemradb.dat version: 30\n"),
          std::string("\nVarUruzuvozi.dat version: none\n"),
          "\nfile: vemradb.dat " + std::to_string(main.size()) + " " + reliability::Sha256Sum(folders[0] / kMainFile) + "\n",
          "\nfile: VarUruzuvozi.dat " + std::to_string(arbitrage.size()) + " " + reliability::Sha256Sum(folders[0] / kArbitrageFile) +
              "\n",
          std::string("\nchecksum: SHA-256\n"), std::string("\nsequence: 1\n"), std::string("\nend\n")}) {
        EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
    }
    // After the version line, on a line of its own, and in the log.
    const std::string line =
        "\nThe databases are backed up in dbupgrade-backup/" + name + "; dbupgrade --restore puts them back.\n";
    EXPECT_EQ(run.errors, line + reliability::kSampleProgress + reliability::kSampleVerdict);
    EXPECT_NE(reliability::ReadBytes(dir / "dbupgrade.log").find(line), std::string::npos);
    EXPECT_EQ(run.output.find("The databases"), std::string::npos);

    // Both current now: no step, no backup.
    const testing_db::ToolRun again = testing_db::RunTool(dir.path());
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(again.errors.find("The databases are backed up"), std::string::npos) << again.errors;
    EXPECT_EQ(BackupFolders(dir.path()), folders);
}

// The backup cannot be made: a file where its folder goes, or a folder the
// user may not write (as the unprivileged user, whom file modes bind): exit
// 10, nothing sent, both files as they were, nothing left in its place.
TEST(BackupTest, ABackupThatCannotBeMadeStopsTheRunBeforeAnyWrite) {
    for (const bool readOnly : {false, true}) {
        // The statement log lies outside the databases' directory.
        const testing_db::UserScratchDirectory scratch;
        const fs::path client = scratch / "client";
        fs::create_directory(client);
        testing_db::BuildSampleDatabases(client);
        testing_db::ToolOptions options{.library = reliability::kInterruptingLibrary};
        ASSERT_EQ(testing_db::RunTool(client, {"--version"}, options).exitStatus, 0);
        const std::string standIn = testing_db::CopyStandIn(scratch / "stand-in" / "libvemradb.so");
        const fs::path backups = client / "dbupgrade-backup";
        if (readOnly) {
            fs::create_directory(backups);
        } else {
            std::ofstream(backups) << "in the way";
        }
        for (const fs::path& path : {client, client / kMainFile, client / kArbitrageFile, client / "dbupgrade",
                                     client / "libvemradb.so", backups}) {
            testing_db::GiveToUnprivileged(path);
        }
        if (readOnly) fs::permissions(backups, fs::perms::owner_write, fs::perm_options::remove);
        const std::string main = reliability::ReadBytes(client / kMainFile);
        const std::string arbitrage = reliability::ReadBytes(client / kArbitrageFile);
        options.environment = {"DBUPGRADE_STATEMENT_LOG=" + (scratch / "statements.log").string(), standIn};
        options.unprivileged = true;
        const testing_db::ToolRun run = testing_db::RunProgram(client / "dbupgrade", client, {}, options);
        EXPECT_EQ(run.exitStatus, 10) << readOnly << " " << run.errors;
        EXPECT_EQ(run.errors.rfind("The backup before the upgrade failed: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(". Nothing was changed: "), std::string::npos) << run.errors;
        EXPECT_FALSE(AnyExecute(scratch / "statements.log")) << readOnly;
        EXPECT_EQ(reliability::ReadBytes(client / kMainFile), main);
        EXPECT_EQ(reliability::ReadBytes(client / kArbitrageFile), arbitrage);
        if (readOnly) {
            EXPECT_TRUE(fs::is_empty(backups));
        } else {
            EXPECT_TRUE(fs::is_regular_file(backups));
        }
        EXPECT_NE(reliability::ReadBytes(client / "dbupgrade.log").find("dbupgrade ended with exit status 10"),
                  std::string::npos);
        fs::permissions(backups, fs::perms::owner_write, fs::perm_options::add);
    }
}

// The name of the folder a run's line gives, in English or in Chinese.
std::string BackupNamed(const std::string& errors) {
    for (const auto& [start, end] :
         {std::pair<std::string, std::string>("The databases are backed up in dbupgrade-backup/", ";"),
          std::pair(testing_db::Gbk("数据库已备份到 dbupgrade-backup/"), testing_db::Gbk("；"))}) {
        const size_t at = errors.find(start);
        if (at != std::string::npos) return errors.substr(at + start.size(), errors.find(end, at) - at - start.size());
    }
    return {};
}

TEST(RestoreTest, PutsTheNewestBackupBackAndKeepsWhatItReplaced) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const std::string main = reliability::ReadBytes(dir / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(dir / kArbitrageFile);
    const testing_db::ToolRun run = testing_db::RunTool(dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string backup = BackupNamed(run.errors);
    const std::string upgradedMain = reliability::ReadBytes(dir / kMainFile);
    const std::string upgradedArbitrage = reliability::ReadBytes(dir / kArbitrageFile);

    const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errors;
    EXPECT_EQ(restore.output, "");
    EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), main);
    EXPECT_EQ(reliability::ReadBytes(dir / kArbitrageFile), arbitrage);
    const std::vector<fs::path> folders = BackupFolders(dir.path());
    ASSERT_EQ(folders.size(), 2u);
    const fs::path before = folders[0].filename() == backup ? folders[1] : folders[0];
    EXPECT_TRUE(before.filename().string().ends_with("-before-restore")) << before;
    EXPECT_EQ(reliability::ReadBytes(before / kMainFile), upgradedMain);
    EXPECT_EQ(reliability::ReadBytes(before / kArbitrageFile), upgradedArbitrage);
    const std::string record = reliability::ReadBytes(dir / "dbupgrade-backup" / backup / "backup.txt");
    const size_t time = record.find("\ntime: ") + 7;
    EXPECT_EQ(restore.errors, "Restored the backup dbupgrade-backup/" + backup + " of " +
                                  record.substr(time, record.find('\n', time) - time) + ": vemradb.dat (" + std::to_string(main.size()) + " bytes), VarUruzuvozi.dat (" +
                                  std::to_string(arbitrage.size()) + " bytes). The files as they were before the "
                                  "restore are in dbupgrade-backup/" + before.filename().string() + ".\n");
    const std::string log = reliability::ReadBytes(dir / "dbupgrade.log");
    EXPECT_NE(log.find(restore.errors), std::string::npos) << log;
    EXPECT_NE(log.find("dbupgrade ended with exit status 0"), std::string::npos);

    // --status lists both and names the one a bare --restore takes.
    const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
    EXPECT_NE(status.errors.find("backups in dbupgrade-backup:\n  " + backup + ": "), std::string::npos)
        << status.errors;
    EXPECT_NE(status.errors.find("\n  " + before.filename().string() + ": "), std::string::npos) << status.errors;
    EXPECT_NE(status.errors.find(", versions 30 and none, verified\n"), std::string::npos) << status.errors;
    EXPECT_NE(status.errors.find(", the files before a restore, verified\n"), std::string::npos) << status.errors;
    EXPECT_NE(status.errors.find("dbupgrade --restore takes " + backup + "\n"), std::string::npos) << status.errors;

    // The restored pair upgrades again.
    const testing_db::ToolRun again = testing_db::RunTool(dir.path());
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_NE(BackupNamed(again.errors), "");
    EXPECT_EQ(reliability::QueryInteger(dir / kMainFile, "select dbversion from verinfo;", -1), 201);
}

// A named older backup; one that is not there or not whole, or no backup at
// all, changes nothing: exit 10.
TEST(RestoreTest, PutsANamedBackupBackAndRefusesOneThatIsNotWhole) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const std::string main = reliability::ReadBytes(dir / kMainFile);
    const testing_db::ToolRun none = testing_db::RunTool(dir.path(), {"--restore"});
    EXPECT_EQ(none.exitStatus, 10);
    EXPECT_EQ(none.errors, "There is no complete backup in dbupgrade-backup: nothing was changed.\n");

    const testing_db::ToolRun first = testing_db::RunTool(dir.path());
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const testing_db::ToolRun second = testing_db::RunTool(dir.path(), {"150"});
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    const std::string older = BackupNamed(first.errors);
    ASSERT_NE(BackupNamed(second.errors), older);

    fs::create_directories(dir / "dbupgrade-backup" / "2026-01-01_00-00-00.partial");
    // A name in dbupgrade-backup/ is shown there, anything else as typed.
    for (const auto& [folder, shown] : {std::pair("no-such-folder", "no-such-folder"),
                                        std::pair("2026-01-01_00-00-00.partial",
                                                  "dbupgrade-backup/2026-01-01_00-00-00.partial")}) {
        const std::string upgraded = reliability::ReadBytes(dir / kMainFile);
        const testing_db::ToolRun refused = testing_db::RunTool(dir.path(), {"--restore", folder});
        EXPECT_EQ(refused.exitStatus, 10) << folder;
        EXPECT_EQ(refused.errors, std::string(shown) + " is not a complete backup of dbupgrade: nothing was changed.\n");
        EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), upgraded);
    }
    const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore", older});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errors;
    EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), main);
}

// A journal beside a database that the backup does not hold would be
// applied to the restored file: it goes into the before-restore folder, and
// a -shm file is removed.
TEST(RestoreTest, MovesAJournalBesideADatabaseAside) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const std::string main = reliability::ReadBytes(dir / kMainFile);
    ASSERT_EQ(testing_db::RunTool(dir.path()).exitStatus, 0);
    for (const char* file : {"vemradb.dat-journal", "VarUruzuvozi.dat-wal", "vemradb.dat-shm"}) {
        std::ofstream(dir / file, std::ios::binary) << "left by " << file;
    }
    const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errors;
    EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), main);
    fs::path before;
    for (const fs::path& folder : BackupFolders(dir.path())) {
        if (folder.filename().string().ends_with("-before-restore")) before = folder;
    }
    ASSERT_FALSE(before.empty());
    for (const char* file : {"vemradb.dat-journal", "VarUruzuvozi.dat-wal"}) {
        EXPECT_FALSE(fs::exists(dir / file)) << file;
        EXPECT_EQ(reliability::ReadBytes(before / file), std::string("left by ") + file);
    }
    EXPECT_FALSE(fs::exists(dir / "vemradb.dat-shm"));
    EXPECT_FALSE(fs::exists(before / "vemradb.dat-shm"));
}

// With the client holding a database, or a run in progress: exit 7, nothing
// changed and no before-restore folder.
TEST(RestoreTest, RefusesWhileAnotherProgramHoldsADatabase) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    ASSERT_EQ(testing_db::RunTool(dir.path()).exitStatus, 0);
    const std::string upgraded = reliability::ReadBytes(dir / kMainFile);
    for (const char* file : {kMainFile, kArbitrageFile}) {
        const reliability::LockHolder holder(dir / file, std::chrono::hours(1), reliability::LockHolder::Kind::Write);
        const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
        EXPECT_EQ(restore.exitStatus, 7) << restore.errors;
        EXPECT_EQ(restore.errors, std::string(file) +
                                      " is open in another program; close the client and run dbupgrade again.\n");
        EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), upgraded);
        EXPECT_EQ(BackupFolders(dir.path()).size(), 1u);
    }
}

// Too little room for the copy of the files as they are, the backup's
// files and 16 MiB: exit 8, nothing changed, no before-restore folder.
TEST(RestoreTest, RefusesWithoutRoomForTheBeforeRestoreCopy) {
    if (reliability::Volume::Refused()) GTEST_SKIP() << *reliability::Volume::Refused();
    const ScratchDirectory dir;
    reliability::Volume volume(dir.path(), 64 << 20);
    testing_db::BuildSampleDatabases(dir.path());
    ASSERT_EQ(testing_db::RunTool(dir.path()).exitStatus, 0);
    const std::string upgraded = reliability::ReadBytes(dir / kMainFile);
    volume.Resize(volume.Used() + (16 << 20));
    const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
    EXPECT_EQ(restore.exitStatus, 8) << restore.errors;
    EXPECT_EQ(restore.errors.rfind("Too little room on the volume of " + fs::canonical(dir.path()).string() +
                                       ": the restore needs ",
                                   0),
              0u)
        << restore.errors;
    EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), upgraded);
    EXPECT_EQ(BackupFolders(dir.path()).size(), 1u);
}

// The fourth and later backups remove the oldest beyond the newest three,
// but never the first of each main stored version; each removal is logged.
TEST(BackupTest, PrunesAllButTheNewestThreeAndTheFirstOfEachVersion) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    std::vector<std::string> made;
    std::string errors;
    for (int run = 0; run < 6; ++run) {
        // The third in Chinese: its line names its backup as the English one does.
        const testing_db::ToolRun tool = testing_db::RunTool(
            dir.path(), run == 0 ? std::vector<std::string>{} : std::vector<std::string>{"150"},
            {.environment = run == 2 ? std::vector<std::string>{"LANG=zh_CN.UTF-8"} : std::vector<std::string>{}});
        ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
        made.push_back(BackupNamed(tool.errors));
        errors = tool.errors;
    }
    // The first (version 30), the first at 201, and the newest three.
    std::vector<fs::path> expected;
    for (const size_t kept : {0, 1, 3, 4, 5}) expected.push_back(dir / "dbupgrade-backup" / made[kept]);
    EXPECT_EQ(BackupFolders(dir.path()), expected);
    const std::string removed = "Removed the old backup dbupgrade-backup/" + made[2] + "\n";
    EXPECT_NE(errors.find(removed), std::string::npos) << errors;
    // Said before the verdict, whose headline stays the run's last line.
    EXPECT_EQ(testing_db::LastLine(errors).rfind("Upgrade complete: ", 0), 0u) << errors;
    EXPECT_NE(reliability::ReadBytes(dir / "dbupgrade.log").find(removed), std::string::npos);
}

// The record of an unfinished upgrade keeps the backup made before it began
// for the next run, whether its lines end with LF or, as a Windows build
// writes it, with CR LF.
TEST(BackupTest, AnUnfinishedUpgradeKeepsItsBackupWhicheverLineEndItsRecordHas) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const ScratchDirectory dir;
        testing_db::BuildSampleDatabases(dir.path());
        const reliability::InDirectory in(dir.path());
        platform::FileSystem& files = platform::SystemFileSystem();
        const testing_db::CapturedConsole console;
        upgrade::RunBackup first(files);
        ASSERT_TRUE(first.Take({30, std::nullopt})) << console.errors;
        first.RunEnded(upgrade::kExitStepRefused);
        const fs::path record = fs::path("dbupgrade-backup") / "unfinished-upgrade.txt";
        std::string written;
        for (const char c : reliability::ReadBytes(record)) written += c == '\n' ? lineEnd : std::string(1, c);
        std::ofstream(record, std::ios::binary | std::ios::trunc) << written;

        upgrade::RunBackup next(files);
        EXPECT_EQ(next.BytesNeeded(), 0u) << written;
        const std::optional<std::string> line = next.Take({30, std::nullopt});
        ASSERT_TRUE(line) << console.errors;
        EXPECT_NE(line->find(", still holds; dbupgrade --restore puts them back."), std::string::npos) << *line;
    }
}

}  // namespace
