// Runs killed part way, over a main database made large enough that copying
// it takes a while: a run killed while it backs up leaves no folder that
// --status or --restore takes for a whole backup. (A restore cut off is
// tested at every call it makes, in interrupted_restore_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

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
// `ending`.
bool Appeared(const fs::path& directory, const std::string& ending) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / "dbupgrade-backup", error)) {
        if (entry.path().filename().string().ends_with(ending)) return true;
    }
    return false;
}

// Starts a run of the tool installed in `directory`, waits until what
// `Appeared` looks for is there (or the tool has ended), lets it run `delay`
// more and kills it.
void KillWhen(const fs::path& directory, const std::string& ending, std::chrono::milliseconds delay) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        char* argv[] = {const_cast<char*>("./dbupgrade"), nullptr};
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv("./dbupgrade", argv);
        _exit(127);
    }
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Appeared(directory, ending) && std::chrono::steady_clock::now() < limit) {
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
        KillWhen(dir.path(), ".partial", delay);

        const bool cutOff = Appeared(dir.path(), ".partial");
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
        EXPECT_FALSE(Appeared(dir.path(), ".partial")) << delay.count();
    }
    std::cout << halfMade << " of " << std::size(kDelays) << " kills cut a backup off part way\n";
}

}  // namespace
