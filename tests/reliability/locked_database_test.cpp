// Runs while another process holds a write or a read transaction on a
// database, as the client started again during the run would: a lock
// released after a second costs nothing but the wait; a lock held for the
// whole run stops the run at the first step the engine refuses to keep,
// after one wait, with status 11 and the locked file as it was. The locks
// are taken once the tool has made its checks, just before it opens the
// first database: one taken before the start is refused by those checks
// (run_checks_test.cpp). faults_test.cpp runs again after such faults and
// compares the result with an uninterrupted run.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iostream>
#include <map>
#include <memory>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
// A statement that took this long waited for the lock until it gave up.
constexpr auto kGaveUpWaiting = 4500ms;

struct Locked {
    const char* name;
    std::vector<const char*> files;
    const char* language = nullptr;  // the LANG of the run; none reads English
    // How the stop line begins: in the language, where and why.
    std::string stopLine = "Stopped at step ";
};

const Locked kLockedFiles[] = {
    {"main", {kMainFile}},
    {"arbitrage", {kArbitrageFile}},
    {"both", {kMainFile, kArbitrageFile}},
};
// Locked for the whole run, both files lock as each one alone does, in
// twice the time.
const Locked kEachFile[] = {
    kLockedFiles[0],
    kLockedFiles[1],
    {"mainForAChineseUser", {kMainFile}, "zh_CN.UTF-8", testing_db::Gbk("vemradb.dat 在第 31 步停止：")},
};

// Many more orders, combinations, legs and list columns than the samples
// hold, for the procedures' row loops.
void AddManyRows(const fs::path& directory) {
    const std::string numbers = "with recursive n(i) as (select 1 union all select i+1 from n where i<300) ";
    testing_db::ExecuteOn(directory / kMainFile,
                          "insert into ArbitrageInstrumentInfo(CombInstrumentIdentify,InstrumentName,PriceTick,"
                          "IsDeleted) " + numbers + "select 1000+i, 'c'||i, 1.0, 0 from n;");
    testing_db::ExecuteOn(directory / kMainFile,
                          "insert into TradeContract(ID,ParentId,LegIndex,Rate) " + numbers +
                              "select 11, 1000+i, 0, 1.0 from n;");
    testing_db::ExecuteOn(directory / kMainFile,
                          "insert into listcolumns(LISTID,NAME,IDX) " + numbers + "select 117, 'n'||i, 100+i from n;");
    testing_db::ExecuteOn(directory / kArbitrageFile,
                          "insert into ArOrder(ArId,id,InvestorId,Offset,OrderStatusMsg) " + numbers +
                              "select 1000+i, i, 'a'||i, '0', 'x' from n;");
}

struct LockedRun {
    testing_db::ToolRun tool;
    std::map<std::string, reliability::DatabaseDump> files;
    std::map<std::string, int> waits;  // statements that gave up waiting, by file
};

using Kind = reliability::LockHolder::Kind;

// A run over fresh sample databases with `files` locked for `lockedFor`.
LockedRun RunLocked(const std::vector<const char*>& files, std::chrono::milliseconds lockedFor,
                    bool manyRows = false, std::map<std::string, reliability::DatabaseDump>* before = nullptr,
                    const std::vector<std::string>& arguments = {}, Kind kind = Kind::Write,
                    const char* language = nullptr) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    if (manyRows) AddManyRows(dir.path());
    if (before != nullptr) {
        for (const char* file : {kMainFile, kArbitrageFile}) (*before)[file] = reliability::DumpDatabase(dir / file);
    }
    LockedRun run;
    {
        const ScratchDirectory gates;
        const fs::path gate = gates / "gate";
        testing_db::ToolOptions options{.library = reliability::kInterruptingLibrary};
        options.environment = {"DBUPGRADE_STATEMENT_LOG=" + (dir / "statements.log").string()};
        if (!files.empty()) options.environment.push_back("DBUPGRADE_OPEN_GATE=" + gate.string());
        if (language != nullptr) options.environment.push_back(std::string("LANG=") + language);
        auto tool = std::async(std::launch::async, [&] { return testing_db::RunTool(dir.path(), arguments, options); });
        std::vector<std::unique_ptr<reliability::LockHolder>> holders;
        if (!files.empty()) {
            EXPECT_TRUE(reliability::ReachedTheGate(gate)) << "the run never opened a database";
            for (const char* file : files) {
                holders.push_back(std::make_unique<reliability::LockHolder>(dir / file, lockedFor, kind));
            }
            fs::remove(gate);
        }
        run.tool = tool.get();
    }
    for (const auto& statement : reliability::ReadStatementLog(dir / "statements.log")) {
        if (statement.took >= kGaveUpWaiting) ++run.waits[statement.file];
    }
    for (const char* file : {kMainFile, kArbitrageFile}) {
        EXPECT_EQ(reliability::IntegrityCheck(dir / file), "ok") << file;
        run.files[file] = reliability::DumpDatabase(dir / file);
    }
    return run;
}

void PrintTo(const Locked& locked, std::ostream* out) { *out << locked.name; }

class LockedDatabaseTest : public testing::TestWithParam<Locked> {};
class LockedForTheWholeRunTest : public testing::TestWithParam<Locked> {};

TEST_P(LockedDatabaseTest, LockReleasedAfterASecondChangesNothingButTheTime) {
    const LockedRun unlocked = RunLocked({}, 0ms);
    ASSERT_EQ(unlocked.tool.exitStatus, 0) << unlocked.tool.errors;
    const LockedRun run = RunLocked(GetParam().files, 1000ms);
    EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
    EXPECT_EQ(run.tool.output, unlocked.tool.output);
    EXPECT_EQ(run.files, unlocked.files);
    EXPECT_TRUE(run.waits.empty());
    std::cout << GetParam().name << " locked for 1 s: run took " << run.tool.elapsed.count() << " ms, unlocked "
              << unlocked.tool.elapsed.count() << " ms\n";
}

// The run stopped by a refused step: status 11 with one line on standard
// error, no "Execute Finished!", the locked files as they were, and one wait
// for each, the one that was given up.
void ExpectStoppedOnce(LockedRun& run, const Locked& locked,
                       const std::map<std::string, reliability::DatabaseDump>& before) {
    const std::vector<const char*>& files = locked.files;
    EXPECT_FALSE(run.tool.timedOut);
    EXPECT_EQ(run.tool.exitStatus, 11) << run.tool.errors;
    const std::string stopLine = testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(run.tool.errors));
    EXPECT_EQ(std::count(stopLine.begin(), stopLine.end(), '\n'), 1) << testing_db::Utf8(run.tool.errors);
    EXPECT_NE(stopLine.find(locked.stopLine), std::string::npos) << testing_db::Utf8(stopLine);
    EXPECT_EQ(run.tool.output.find("Execute Finished!"), std::string::npos) << run.tool.output;
    for (const char* file : files) {
        EXPECT_EQ(run.files.at(file), before.at(file)) << file;
        EXPECT_EQ(run.waits[file], 1) << file;
    }
}

// Another process writing: the first statement of a step that needs the
// file waits, is refused, and the run stops.
TEST_P(LockedForTheWholeRunTest, StopsAtTheFirstStepAndWritesNothing) {
    std::map<std::string, reliability::DatabaseDump> before;
    LockedRun run = RunLocked(GetParam().files, 3600s, false, &before, {}, Kind::Write, GetParam().language);
    ExpectStoppedOnce(run, GetParam(), before);
    std::cout << GetParam().name << " locked for the whole run: run took " << run.tool.elapsed.count()
              << " ms, waits:";
    for (const auto& [file, waits] : run.waits) std::cout << ' ' << file << ' ' << waits;
    std::cout << '\n';
}

// Another process reading: a step's writes are accepted inside its
// transaction and only its commit is refused; the step is rolled back and
// the run stops. A read that ends after a second costs nothing but the wait.
TEST_P(LockedForTheWholeRunTest, ByAReaderStopsAtTheFirstCommitAndWritesNothing) {
    std::map<std::string, reliability::DatabaseDump> before;
    LockedRun run = RunLocked(GetParam().files, 3600s, false, &before, {}, Kind::Read, GetParam().language);
    ExpectStoppedOnce(run, GetParam(), before);
    std::cout << GetParam().name << " read for the whole run: run took " << run.tool.elapsed.count() << " ms, waits:";
    for (const auto& [file, waits] : run.waits) std::cout << ' ' << file << ' ' << waits;
    std::cout << '\n';
}

TEST_P(LockedDatabaseTest, ReadForASecondChangesNothingButTheTime) {
    const LockedRun unlocked = RunLocked({}, 0ms);
    const LockedRun run = RunLocked(GetParam().files, 1000ms, false, nullptr, {}, Kind::Read);
    EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
    EXPECT_EQ(run.tool.output, unlocked.tool.output);
    EXPECT_EQ(run.files, unlocked.files);
    EXPECT_TRUE(run.waits.empty());
    std::cout << GetParam().name << " read for 1 s: run took " << run.tool.elapsed.count() << " ms, unlocked "
              << unlocked.tool.elapsed.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedDatabaseTest, testing::ValuesIn(kLockedFiles),
                         [](const testing::TestParamInfo<Locked>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Locks, LockedForTheWholeRunTest, testing::ValuesIn(kEachFile),
                         [](const testing::TestParamInfo<Locked>& info) { return std::string(info.param.name); });

// Step 145 sends a statement for each combination through its procedure
// and makes a temporary index; under a reader all of it is accepted and
// only the commit refused, and the rollback takes back every row of it.
TEST(LockedStepTest, ReadLockedStepWithItsProcedureIsTakenBackWhole) {
    for (const bool manyRows : {false, true}) {
        std::map<std::string, reliability::DatabaseDump> before;
        LockedRun run = RunLocked({kMainFile}, 3600s, manyRows, &before, {"145"}, Kind::Read);
        SCOPED_TRACE(manyRows ? "300 more rows of each kind" : "sample rows");
        ExpectStoppedOnce(run, kLockedFiles[0], before);
        std::cout << "main read for the whole run from step 145" << (manyRows ? " with 300 more rows of each kind" : "")
                  << ": run took " << run.tool.elapsed.count() << " ms\n";
    }
}

}  // namespace
