// Runs and restores killed part way, over a main database made large enough
// that copying it takes a while: a run killed while it backs up leaves no
// folder that --status or --restore takes for a whole backup, and a restore
// killed at any point leaves each database either as it was or restored,
// never a mix, and a second --restore finishes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

// The files here are 64 MiB: compared with EXPECT_TRUE, as EXPECT_EQ's
// line-by-line diff of two such blobs on a mismatch takes all the memory.

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";

// The sample pair with 64 MiB more in the main database, in a table of its
// own that no step touches.
void BuildLargePair(const fs::path& directory) {
    testing_db::BuildSampleDatabases(directory);
    testing_db::SqliteFile(directory / kMainFile, SQLITE_OPEN_READWRITE)
        .Execute("create table padding(bytes); insert into padding values(randomblob(67108864));");
}

// Whether `directory/dbupgrade-backup` holds an entry whose name ends with
// `ending`, or `directory` an entry named `file`.
bool Appeared(const fs::path& directory, const std::string& ending, const std::string& file) {
    std::error_code error;
    if (!file.empty()) return fs::exists(directory / file, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / "dbupgrade-backup", error)) {
        if (entry.path().filename().string().ends_with(ending)) return true;
    }
    return false;
}

// Starts the tool installed in `directory` there with `arguments`, waits
// until what `Appeared` looks for is there (or the tool has ended), lets it
// run `delay` more and kills it.
void KillWhen(const fs::path& directory, const std::vector<std::string>& arguments, const std::string& ending,
              const std::string& file, std::chrono::milliseconds delay) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>("./dbupgrade")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv("./dbupgrade", argv.data());
        _exit(127);
    }
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Appeared(directory, ending, file) && std::chrono::steady_clock::now() < limit) {
        if (waitpid(child, &status, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

constexpr std::chrono::milliseconds kDelays[] = {std::chrono::milliseconds(0), std::chrono::milliseconds(5),
                                                 std::chrono::milliseconds(20), std::chrono::milliseconds(60),
                                                 std::chrono::milliseconds(150)};

TEST(KilledBackupTest, LeavesNoFolderTakenForAWholeBackup) {
    const ScratchDirectory pristine;
    BuildLargePair(pristine.path());
    const std::string main = reliability::ReadBytes(pristine / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(pristine / kArbitrageFile);
    int halfMade = 0;
    for (const std::chrono::milliseconds delay : kDelays) {
        const ScratchDirectory dir;
        fs::copy(pristine.path(), dir.path(), fs::copy_options::recursive);
        testing_db::InstallTool(dir.path());
        KillWhen(dir.path(), {}, ".partial", "", delay);

        const bool cutOff = Appeared(dir.path(), ".partial", "");
        halfMade += cutOff ? 1 : 0;
        const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
        const std::string notComplete = ".partial: not complete (cut off while being made)\n";
        for (size_t at = status.errors.find(".partial"); at != std::string::npos;
             at = status.errors.find(".partial", at + 1)) {
            EXPECT_EQ(status.errors.compare(at, notComplete.size(), notComplete), 0) << status.errors;
        }
        // A whole backup, when the kill came after it, is the pair as it was.
        const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
        EXPECT_TRUE(restore.exitStatus == 0 || restore.exitStatus == 10) << delay.count() << " " << restore.errors;
        if (restore.exitStatus == 0) {
            EXPECT_TRUE(reliability::ReadBytes(dir / kMainFile) == main) << delay.count();
            EXPECT_TRUE(reliability::ReadBytes(dir / kArbitrageFile) == arbitrage) << delay.count();
        }
        // The next run backs up and upgrades, and removes what the kill left.
        const testing_db::ToolRun run = testing_db::RunTool(dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_FALSE(Appeared(dir.path(), ".partial", "")) << delay.count();
    }
    std::cout << halfMade << " of " << std::size(kDelays) << " kills cut a backup off part way\n";
}

TEST(KilledRestoreTest, LeavesEachDatabaseOldOrRestoredAndASecondRestoreFinishes) {
    const ScratchDirectory prepared;
    BuildLargePair(prepared.path());
    const std::string main = reliability::ReadBytes(prepared / kMainFile);
    const std::string arbitrage = reliability::ReadBytes(prepared / kArbitrageFile);
    ASSERT_EQ(testing_db::RunTool(prepared.path()).exitStatus, 0);
    const std::string upgradedMain = reliability::ReadBytes(prepared / kMainFile);
    const std::string upgradedArbitrage = reliability::ReadBytes(prepared / kArbitrageFile);
    ASSERT_NE(upgradedMain, main);

    struct KillPoint {
        const char* ending;  // in dbupgrade-backup/
        const char* file;    // beside the databases
    };
    const KillPoint points[] = {{"-before-restore.partial", ""},
                                {"-before-restore", ""},
                                {"", "vemradb.dat.dbupgrade-restore"},
                                {"", "VarUruzuvozi.dat.dbupgrade-restore"}};
    int mixed = 0;  // the main file restored, the arbitrage one not yet
    for (const KillPoint& point : points) {
        for (const std::chrono::milliseconds delay : kDelays) {
            const ScratchDirectory dir;
            fs::copy(prepared.path(), dir.path(), fs::copy_options::recursive);
            KillWhen(dir.path(), {"--restore"}, point.ending, point.file, delay);
            const std::string where = std::string(point.ending) + point.file + " +" + std::to_string(delay.count());
            const std::string mainNow = reliability::ReadBytes(dir / kMainFile);
            mixed += mainNow == main && reliability::ReadBytes(dir / kArbitrageFile) != arbitrage ? 1 : 0;
            const std::string arbitrageNow = reliability::ReadBytes(dir / kArbitrageFile);
            EXPECT_TRUE(mainNow == main || mainNow == upgradedMain) << where;
            EXPECT_TRUE(arbitrageNow == arbitrage || arbitrageNow == upgradedArbitrage) << where;

            const testing_db::ToolRun again = testing_db::RunTool(dir.path(), {"--restore"});
            EXPECT_EQ(again.exitStatus, 0) << where << " " << again.errors;
            EXPECT_TRUE(reliability::ReadBytes(dir / kMainFile) == main) << where;
            EXPECT_TRUE(reliability::ReadBytes(dir / kArbitrageFile) == arbitrage) << where;
        }
    }
    std::cout << mixed << " kills came between the two files\n";
}

}  // namespace
