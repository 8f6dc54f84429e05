// Runs while another process holds a write or a read transaction on a
// database, as the client still running would: a lock released after a second costs
// nothing but the wait; a lock held for the whole run ends it in bounded
// time, with its failures reported and the locked file as it was. The
// library waits for a lock once and then gives up at once until a statement
// gets through, so the number of waits follows the steps, not the rows.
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
// A statement that took this long waited for the lock until it gave up.
constexpr auto kGaveUpWaiting = 4500ms;

struct Locked {
    const char* name;
    std::vector<const char*> files;
};

const Locked kLockedFiles[] = {
    {"main", {kMainFile}},
    {"arbitrage", {kArbitrageFile}},
    {"both", {kMainFile, kArbitrageFile}},
};
// Locked for the whole run, both files lock as each one alone does, in
// twice the time.
const Locked kEachFile[] = {kLockedFiles[0], kLockedFiles[1]};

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
                    const std::vector<std::string>& arguments = {}, Kind kind = Kind::Write) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    if (manyRows) AddManyRows(dir.path());
    if (before != nullptr) {
        for (const char* file : {kMainFile, kArbitrageFile}) (*before)[file] = reliability::DumpDatabase(dir / file);
    }
    LockedRun run;
    {
        std::vector<std::unique_ptr<reliability::LockHolder>> holders;
        for (const char* file : files) {
            holders.push_back(std::make_unique<reliability::LockHolder>(dir / file, lockedFor, kind));
        }
        run.tool = reliability::RunInterruptible(dir.path(), dir / "statements.log", 0, arguments);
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

TEST_P(LockedForTheWholeRunTest, FailsInBoundedTimeAndWritesNothing) {
    std::map<std::string, reliability::DatabaseDump> before;
    const LockedRun run = RunLocked(GetParam().files, 3600s, false, &before);
    EXPECT_FALSE(run.tool.timedOut);
    EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
    EXPECT_NE(run.tool.output.find("fail"), std::string::npos) << run.tool.output;
    for (const char* file : GetParam().files) EXPECT_EQ(run.files.at(file), before.at(file)) << file;
    std::cout << GetParam().name << " locked for the whole run: run took " << run.tool.elapsed.count()
              << " ms, waits:";
    for (const auto& [file, waits] : run.waits) std::cout << ' ' << file << ' ' << waits;
    std::cout << '\n';
}

// Another process reading: each step's writes are accepted inside its
// transaction and only the commit is refused. The step is rolled back and
// sent again as it stands, failing as it would without the transaction, and
// the read file stays as it was; one wait per connection, as under a write
// lock. A read that ends after a second costs nothing but the wait.
TEST_P(LockedForTheWholeRunTest, ByAReaderFailsInBoundedTimeAndWritesNothing) {
    std::map<std::string, reliability::DatabaseDump> before;
    LockedRun run = RunLocked(GetParam().files, 3600s, false, &before, {}, Kind::Read);
    EXPECT_FALSE(run.tool.timedOut);
    EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
    EXPECT_NE(run.tool.output.find("fail"), std::string::npos) << run.tool.output;
    for (const char* file : GetParam().files) {
        EXPECT_EQ(run.files.at(file), before.at(file)) << file;
        EXPECT_LE(run.waits[file], 2) << file;
    }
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

// A successful statement, a read or a transaction's begin among them, lets
// the next one wait again: the waits follow the steps' statements, and the
// rows their procedures go through add none. From step 140 on, the main
// chain meets three of its procedures.
TEST(LockedDatabaseWaitsTest, DoNotGrowWithTheRows) {
    const LockedRun samples = RunLocked({kMainFile}, 3600s, false, nullptr, {"140"});
    const LockedRun larger = RunLocked({kMainFile}, 3600s, true, nullptr, {"140"});
    EXPECT_EQ(larger.waits, samples.waits);
    std::cout << "main locked for the whole run from step 140: " << samples.waits.at(kMainFile)
              << " waits, run took " << samples.tool.elapsed.count() << " ms, " << larger.tool.elapsed.count()
              << " ms with 300 more rows of each kind\n";
}

}  // namespace
