// The progress records of both chains' own tables: each step's transaction
// opens with the number of the step a later run must start from, the last
// step's with the chain's final version, and a failed flag-clearing step
// ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::RecordingDatabases;

constexpr char kBegin[] = "Begin Transaction;";
// The record constants stop right before the number, so they serve as a prefix to recognise a
// record and as the offset at which its version starts.
constexpr char kMainRecord[] = "update verinfo set dbversion=";
constexpr char kArbitrageRecord[] = "update verInfo set ver=";
constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";

// The statements sent on `connection`, in order.
std::vector<std::string> Sent(const RecordingDatabases& run, const std::string& connection) {
    return run.log.Statements(connection);
}

// For each "Begin Transaction;" on `connection`, the version its record
// stores, or 0 when the begin is not followed by a record.
std::vector<int> Records(const RecordingDatabases& run, const std::string& connection, const std::string& record) {
    const std::vector<std::string> sent = Sent(run, connection);
    std::vector<int> records;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != kBegin) continue;
        // The bound is checked before the next statement is read, as a begin could be the last one
        // sent. The stamp at the end of a chain has the form of a record but follows no begin, so
        // it is not counted.
        const bool recorded = i + 1 < sent.size() && sent[i + 1].rfind(record, 0) == 0;
        // std::stoi stops at the first character that is not a digit, so "201;" gives 201 and "44
        // where idx=0;" gives 44. The value 0 is free to mean no record because the lowest version
        // recorded is 1.
        records.push_back(recorded ? std::stoi(sent[i + 1].substr(record.size())) : 0);
    }
    return records;
}

// Counts over the whole table by number, because the table is not in number order and a position
// in it would not tell which steps run.
size_t StepsFrom(const std::vector<upgrade::Step>& steps, int version) {
    return static_cast<size_t>(
        std::count_if(steps.begin(), steps.end(), [version](const upgrade::Step& step) { return step.number >= version; }));
}

// Returns its argument so that a call can be nested in Records or Sent. The caller owns the run
// and must keep it alive; the printed text is dropped.
RecordingDatabases& RunMain(RecordingDatabases& run, int version) {
    testing_db::Printed([&run, version] { upgrade::RunMainChain(version, run.databases, true, run.room, run.progress); });
    return run;
}

RecordingDatabases& RunArbitrage(RecordingDatabases& run, int version) {
    // The arbitrage chain reads its version from the database instead of taking it as an argument,
    // so the row has to be scripted before the run. The query is therefore the first statement in
    // the log.
    run.arbitrage.Rows(kArbitrageVersionQuery, {{int64_t{version}}});
    testing_db::Printed([&run] { upgrade::RunArbitrageChain(run.databases, run.room, run.progress); });
    return run;
}

// From 118 the steps run as 118, 120, 119, 121. After 120 the record is still 119, because that
// step has not run yet; storing 121 there would make a run resumed at that point lose step 119.
// Started from 120, step 119 lies below the version and is left out, so the first record is 121.
TEST(ChainProgressTest, MainChainRecordsTheLowestStepStillToCome) {
    const std::pair<int, std::vector<int>> cases[] = {
        {118, {119, 119, 121, 122}},  // step 120 stands before 119
        {119, {119, 121, 122}},
        {120, {121, 122}},
        {127, {129, 130}},  // there is no step 128
    };
    for (const auto& [version, firstRecords] : cases) {
        RecordingDatabases run;
        const std::vector<int> records = Records(RunMain(run, version), "main", kMainRecord);
        // One transaction is expected for each step that runs. The check also guards the range and
        // the back() call below.
        ASSERT_EQ(records.size(), StepsFrom(upgrade::MainChainSteps(), version)) << version;
        EXPECT_EQ(std::vector<int>(records.begin(), records.begin() + firstRecords.size()), firstRecords) << version;
        EXPECT_EQ(records.back(), 201) << "step 200's record; from " << version;
        EXPECT_EQ(std::count(records.begin(), records.end(), 0), 0) << version;
    }
}

TEST(ChainProgressTest, TheLastStepOfEachChainRecordsItsFinalVersionBeforeTheStamp) {
    RecordingDatabases main;
    // Step 200 runs alone, so the whole log can be listed. The same update appears twice: inside
    // the transaction, where it is stored together with the step's change, and after the commit as
    // the chain's stamp.
    EXPECT_EQ(Sent(RunMain(main, 200), "main"),
              (std::vector<std::string>{kBegin, "update verinfo set dbversion=201;",
                                        "ALTER TABLE AlgorithmSetData ADD TWAPOrderType integer default 0",
                                        "Commit Transaction;", "update verinfo set dbversion=201;"}));
    RecordingDatabases arbitrage;
    const std::vector<std::string> sent = Sent(RunArbitrage(arbitrage, 43), "arbitrage");
    ASSERT_GE(sent.size(), 3u);
    // Index 0 is the version query. Only the edges of step 43 are checked, so its own statements
    // may change without touching this test.
    EXPECT_EQ(sent[1], kBegin);
    EXPECT_EQ(sent[2], "update verInfo set ver=44 where idx=0;");
    EXPECT_EQ(sent[sent.size() - 2], "Commit Transaction;");
    EXPECT_EQ(sent.back(), "update verInfo set ver=44 where idx=0;");
}

TEST(ChainProgressTest, ArbitrageStepZeroIsRecordedWithItsPositionTable) {
    RecordingDatabases run;
    const std::vector<std::string> sent = Sent(RunArbitrage(run, 0), "arbitrage");
    // The record and the table stand in one transaction, so either both are kept or neither is. A
    // stored 1 therefore means that the table was made.
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[1], kBegin);
    EXPECT_EQ(sent[2], "update verInfo set ver=1 where idx=0;");
    EXPECT_EQ(sent[3].rfind("create table arpos(", 0), 0u);
    EXPECT_EQ(sent[4], "Commit Transaction;");
    const std::vector<int> records = Records(run, "arbitrage", kArbitrageRecord);
    ASSERT_EQ(records.size(), StepsFrom(upgrade::ArbitrageChainSteps(), 0));
    EXPECT_EQ(std::vector<int>(records.begin(), records.begin() + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(records.back(), 44);
}

// Step 2 cannot extend the position table: its transaction is rolled back
// with its record, and no later step is recorded or version 44 stored.
TEST(ChainProgressTest, AFailedFlagClearingStepRollsBackAndEndsTheRecords) {
    RecordingDatabases run;
    // This text must equal the step's statement exactly, as it scripts the failure and also
    // appears in the expected message and sequence.
    const std::string step2 = "alter table arpos add orderid integer;";
    run.arbitrage.Fail(step2);
    run.arbitrage.Rows(kArbitrageVersionQuery, {{int64_t{2}}});
    const std::string output = testing_db::Printed([&run] { upgrade::RunArbitrageChain(run.databases, run.room, run.progress); });
    EXPECT_EQ(output, "ExeSql fail.[" + step2 + "]");
    const std::vector<std::string> sent = Sent(run, "arbitrage");
    ASSERT_GE(sent.size(), 9u);
    // The record of 3 is undone by the rollback, so the stored version stays 2 and a later run
    // starts with step 2 again. The following step still runs and commits, but its begin is
    // followed directly by its own statement.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 9),
              (std::vector<std::string>{kArbitrageVersionQuery, kBegin, "update verInfo set ver=3 where idx=0;", step2,
                                        kBegin, "Rollback Transaction;", kBegin,
                                        "alter table arpos add direction integer;", "Commit Transaction;"}));
    const std::vector<int> records = Records(run, "arbitrage", kArbitrageRecord);
    // Only the first transaction, that of step 2, carries a record. All the others count as 0,
    // hence one less than the number of transactions.
    EXPECT_EQ(std::count(records.begin(), records.end(), 0), static_cast<long>(records.size()) - 1);
    EXPECT_NE(sent.back(), "update verInfo set ver=44 where idx=0;");
}

}  // namespace
