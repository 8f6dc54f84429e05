// Runs while another process holds a write transaction on a database, as
// the client still running would: a lock released after a second costs
// nothing but the wait; a lock held for the whole run ends it in bounded
// time with its failures reported and the locked file as it was.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";

struct Locked {
    const char* name;
    std::vector<const char*> files;
};

const Locked kLockedFiles[] = {
    {"main", {kMainFile}},
    {"arbitrage", {kArbitrageFile}},
    {"both", {kMainFile, kArbitrageFile}},
};

struct LockedRun {
    reliability::ToolRun tool;
    std::map<std::string, reliability::DatabaseDump> files;
};

// A run over fresh sample databases with `files` locked for `lockedFor`.
LockedRun RunLocked(const std::vector<const char*>& files, std::chrono::milliseconds lockedFor,
              std::map<std::string, reliability::DatabaseDump>* before = nullptr) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    if (before != nullptr) {
        for (const char* file : {kMainFile, kArbitrageFile}) (*before)[file] = reliability::DumpDatabase(dir / file);
    }
    LockedRun run;
    {
        std::vector<std::unique_ptr<reliability::LockHolder>> holders;
        for (const char* file : files) holders.push_back(std::make_unique<reliability::LockHolder>(dir / file, lockedFor));
        run.tool = reliability::RunToolWith(dir.path());
    }
    for (const char* file : {kMainFile, kArbitrageFile}) {
        EXPECT_EQ(reliability::IntegrityCheck(dir / file), "ok") << file;
        run.files[file] = reliability::DumpDatabase(dir / file);
    }
    return run;
}

TEST(LockedDatabaseTest, LockReleasedAfterASecondChangesNothingButTheTime) {
    const LockedRun unlocked = RunLocked({}, 0ms);
    ASSERT_EQ(unlocked.tool.exitStatus, 0) << unlocked.tool.errors;
    for (const Locked& locked : kLockedFiles) {
        SCOPED_TRACE(locked.name);
        const LockedRun run = RunLocked(locked.files, 1000ms);
        EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
        EXPECT_EQ(run.tool.output, unlocked.tool.output);
        EXPECT_EQ(run.files, unlocked.files);
        std::cout << locked.name << " locked for 1 s: run took " << run.tool.elapsed.count() << " ms, unlocked "
                  << unlocked.tool.elapsed.count() << " ms\n";
    }
}

TEST(LockedDatabaseTest, LockHeldForTheWholeRunFailsInBoundedTimeAndWritesNothing) {
    for (const Locked& locked : kLockedFiles) {
        SCOPED_TRACE(locked.name);
        std::map<std::string, reliability::DatabaseDump> before;
        const LockedRun run = RunLocked(locked.files, 3600s, &before);
        EXPECT_FALSE(run.tool.timedOut);
        EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
        EXPECT_NE(run.tool.output.find("fail"), std::string::npos) << run.tool.output;
        for (const char* file : locked.files) EXPECT_EQ(run.files.at(file), before.at(file)) << file;
        std::cout << locked.name << " locked for the whole run: run took " << run.tool.elapsed.count() << " ms\n";
    }
}

}  // namespace
