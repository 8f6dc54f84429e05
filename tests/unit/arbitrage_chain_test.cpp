// The arbitrage chain over the recording double: which steps run for a stored
// version, when version 44 is stored, and how failures are reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/arbitrage/arbitrage_chain.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;

// These texts are compared whole with what the chain sends, so every blank and semicolon in them
// counts.
const std::string kVersionQuery = "select ver from verInfo where idx=0;";
const std::string kStamp = "update verInfo set ver=44 where idx=0;";
const std::string kCreatePositions =
    "create table arpos(objid integer,instrument1 varchar(30),instrument2 varchar(30),buyvol1 integer,sellvol1 "
    "integer,buyvol2 integer,sellvol2 integer,avgprice1 float,avgprice2 float);";
const std::string kStep1 = "alter table arpos add date integer;";
const std::string kStep2 = "alter table arpos add orderid integer;";
const std::string kStep3 = "alter table arpos add direction integer;";
const std::string kLastOfStep43 = "alter table AlgorithmOrder add InitialOrderNum integer default 0;";

// Puts the chain on recording databases: a test sets which statements fail, runs the chain at a
// stored version, then looks at the statements logged or at the text printed.
class ArbitrageChainTest : public ::testing::Test, protected RecordingDatabases {
protected:
    // Runs the chain on an arbitrage database at `version`; gives its output.
    std::string RunAt(int version) {
        arbitrage.Rows(kVersionQuery, {{int64_t{version}}});
        return testing_db::Printed([this] { upgrade::RunArbitrageChain(databases, room, progress); });
    }

    // Looks for the exact text among the arbitrage database's statements only; where in the run it
    // was sent does not matter.
    bool Sent(const std::string& statement) const {
        const auto statements = log.Statements("arbitrage");
        return std::find(statements.begin(), statements.end(), statement) != statements.end();
    }

};

// Each case makes some statements fail and tells whether the final stamp of 44 is still sent. One
// failure in steps 0 to 3 is enough to hold it back, while four failures in later steps are not.
TEST_F(ArbitrageChainTest, OnlyStepsZeroToThreeKeepVersion44FromBeingStored) {
    struct Case {
        const char* name;
        int version;
        std::vector<std::string> failing;
        bool stamped;
    };
    // A run starts at the step its stored version names, so the cases at 2 and 3 fail in the first
    // step they run, and those at 0 reach their failing statement on the way.
    const Case cases[] = {
        {"every statement succeeds", 0, {}, true},
        {"arpos already there", 0, {kCreatePositions}, false},
        {"step 1", 0, {kStep1}, false},
        {"step 2", 2, {kStep2}, false},
        {"step 3", 3, {kStep3}, false},
        {"steps 4 to 43, procedures included",
         0,
         {"alter table ArOrder add trigertype integer default -1;",
          "ALTER TABLE ArOrder ADD OrderStatus int Default 0;", "alter table ArOrder add Session integer default 0;",
          kLastOfStep43},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one log: without this, a stamp sent by an earlier case would still be
        // found in a later one.
        log.calls.clear();
        // The condition holds `c` by reference, so it serves only while this case is the current
        // one.
        arbitrage.FailWhen([&c](const std::string& statement) {
            return std::find(c.failing.begin(), c.failing.end(), statement) != c.failing.end();
        });
        RunAt(c.version);
        // The chain runs to its end whatever failed.
        EXPECT_TRUE(Sent(kLastOfStep43));
        EXPECT_EQ(Sent(kStamp), c.stamped);
    }
}

// Pins the opening of a run that starts in the middle: the version is read, then step 3 stores the
// next number, 4, ahead of its own statement, both inside one transaction.
TEST_F(ArbitrageChainTest, StoredVersionThreeRunsFromStepThreeWithoutStepZero) {
    RunAt(3);
    const auto statements = log.Statements("arbitrage");
    // An assertion that ends the test, since the comparison below reads five elements.
    ASSERT_GE(statements.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(statements.begin(), statements.begin() + 5),
              (std::vector<std::string>{kVersionQuery, "Begin Transaction;", "update verInfo set ver=4 where idx=0;",
                                        kStep3, "Commit Transaction;"}));
    EXPECT_FALSE(Sent(kCreatePositions));
    EXPECT_FALSE(Sent(kStep2));
    // The stamp comes last, after the steps have been gone through.
    EXPECT_EQ(statements.back(), kStamp);
}

// Makes one statement fail for each way of reporting and expects the reports joined in sequence.
// The formats differ in wording, in the case of "Sql" and in the leading line end.
TEST_F(ArbitrageChainTest, FailedStatementsAreReportedInTheirOwnFormatAndText) {
    // Step formats, items' own report formats, and texts whose doubled or trailing
    // blanks are part of the statement.
    const std::vector<std::pair<std::string, std::string>> failing = {
        {kStep1, "ExeSql fail.[%s]"},
        {"ALTER TABLE ArLegOrder ADD  ValidDate INTEGER DEFAULT 0;", "\n Execute Sql fail: [%s]"},
        {"alter table ArOrder add AutoOffset integer default 0;", "\n Execute sql fail: [%s]"},
        {"alter table legorders add inserttime varchar(10) default '00:00:00' ", "\n Execute Sql fail: [%s]"},
        {"alter table ArOrder add SingleLegMod integer default 0;", "\n Execute sql fail: [%s]"},
        {"alter table ArOrder add UseAheadZone integer default 0;", "\n Execute Sql fail: [%s]"},
        {"alter table HedgingStrategyOrderInfo add bIsTimeEnsure Default 0;", "\n Execute sql fail: [%s]"},
        {"alter table AlgorithmOrderSetData add TWAPOrderType integer default 0;", "\n Execute sql fail: [%s]"},
        {kLastOfStep43, "\n Execute Sql fail: [%s]"},
    };
    std::string expected;
    for (const auto& [statement, format] : failing) {
        arbitrage.Fail(statement);
        // Puts the statement in place of "%s": in "ExeSql fail.[%s]" that stands at 13, so the
        // first 13 characters, the statement and the rest from 15, "]", are joined.
        const size_t at = format.find("%s");
        expected += format.substr(0, at) + statement + format.substr(at + 2);
    }
    // The whole output is compared, so the list above must keep the order in which the chain sends
    // the statements, and nothing else may be printed.
    EXPECT_EQ(RunAt(0), expected);
}

}  // namespace
