// The backup of real runs on the sample pair: one verified set with its
// description before the first write, none when both databases are current,
// and a backup that cannot be made stops the run before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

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
          "\nfile: vemradb.dat " + std::to_string(main.size()) + "\n",
          "\nfile: VarUruzuvozi.dat " + std::to_string(arbitrage.size()) + "\n"}) {
        EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
    }
    // After the version line, on a line of its own, and in the log.
    const std::string line =
        "\nThe databases are backed up in dbupgrade-backup/" + name + "; dbupgrade --restore puts them back.\n";
    EXPECT_EQ(run.errors, line);
    EXPECT_NE(reliability::ReadBytes(dir / "dbupgrade.log").find(line), std::string::npos);
    EXPECT_EQ(run.output.find("The databases"), std::string::npos);

    // Both current now: no step, no backup.
    const testing_db::ToolRun again = testing_db::RunTool(dir.path());
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(again.errors, "");
    EXPECT_EQ(BackupFolders(dir.path()), folders);
}

// The backup folder cannot be made (a file in its place): exit 10, nothing
// sent, both files as they were, no folder left.
TEST(BackupTest, ABackupThatCannotBeMadeStopsTheRunBeforeAnyWrite) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const std::string main = reliability::ReadBytes(dir / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(dir / kArbitrageFile);
    { std::ofstream(dir / "dbupgrade-backup") << "in the way"; }
    const ScratchDirectory logs;
    const testing_db::ToolRun run = reliability::RunInterruptible(dir.path(), logs / "statements.log", 0);
    EXPECT_EQ(run.exitStatus, 10) << run.errors;
    EXPECT_EQ(run.errors.rfind("The backup before the upgrade failed: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(". Nothing was changed: "), std::string::npos) << run.errors;
    EXPECT_FALSE(AnyExecute(logs / "statements.log"));
    EXPECT_EQ(reliability::ReadBytes(dir / kMainFile), main);
    EXPECT_EQ(reliability::ReadBytes(dir / kArbitrageFile), arbitrage);
    EXPECT_TRUE(fs::is_regular_file(dir / "dbupgrade-backup"));
    EXPECT_NE(reliability::ReadBytes(dir / "dbupgrade.log").find("dbupgrade ended with exit status 10"),
              std::string::npos);
}

}  // namespace
