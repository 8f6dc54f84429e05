// The frames of both chains over recording connections: messages, version
// stamps, the pause, and the arbitrage chain's version bootstrap and success
// flag. Versions above every step keep these tests apart from the tables.
#include <gtest/gtest.h>

#include <variant>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "tests/support/gbk.h"
#include "tests/support/recorded_pause.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::Gbk;
using testing_db::RecordingDb;

// The stored version decides where the chain starts. The inserted row below holds 0, which makes
// step 0 the first to run.
constexpr char kVersionQuery[] = "select ver from verInfo where idx=0;";
constexpr char kCreateVersionTable[] = "create table verInfo(idx integer PRIMARY KEY,ver integer);";
constexpr char kInsertVersionRow[] = "insert into verInfo values(0,0);";
constexpr char kCreateArpos[] =
    "create table arpos(objid integer,instrument1 varchar(30),instrument2 varchar(30),buyvol1 integer,sellvol1 "
    "integer,buyvol2 integer,sellvol2 integer,avgprice1 float,avgprice2 float);";
// The last step's progress record has this same text, so a search for it finds the record as well
// as the final stamp.
constexpr char kArbitrageStamp[] = "update verInfo set ver=44 where idx=0;";
// The answer tells why a version query was refused: 0 means the table has to be created, 1 means
// it is there and the version is asked once more. The name is lowered first, so the table is found
// in any letter case.
constexpr char kCatalogueQuery[] = "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";
// Step 0 opens its transaction with the record that step 1 is next.
constexpr char kBegin[] = "Begin Transaction;";
// This record is expected only when there is a version table to update. After a refused create,
// step 0 begins without it.
constexpr char kRecordStepOne[] = "update verInfo set ver=1 where idx=0;";

// Holds both connections for one run. The constructor's catalogue answer suits the bootstrap
// cases, and tests with a version table present script a count of 1 over it.
struct Chains : testing_db::RecordingDatabases {
    // A refused version query means no version table, as the catalogue says.
    Chains() { arbitrage.Rows(kCatalogueQuery, {{int64_t{0}}}); }
    std::string RunMain(int32_t version, upgrade::ClientPause pause = upgrade::ClientPause::Kept) {
        return testing_db::Printed(
            [this, version, pause] { upgrade::RunMainChain(version, databases, true, room, progress, pause); });
    }
    // Printed gives back the text, so the chain's own result is kept in outcome by the lambda. It
    // is meaningful only after this call.
    std::string RunArbitrage() {
        return testing_db::Printed([this] { outcome = upgrade::RunArbitrageChain(databases, room, progress); });
    }
    std::vector<std::string> Sent() const { return log.Statements("arbitrage"); }
    upgrade::ArbitrageOutcome outcome;
};

TEST(MainChainFrameTest, AboveEveryStepOnlyTheFrameRuns) {
    Chains chains;
    // The list of pauses is shared between tests, so it is cleared first. Otherwise pauses of
    // earlier main chain runs would be counted here.
    testing_db::RecordedPauses().clear();
    EXPECT_EQ(chains.RunMain(201), Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
    // 201 lies above the last step, 200, so the stamp is the only statement left.
    EXPECT_EQ(chains.log.Statements(), std::vector<std::string>{"update verinfo set dbversion=201;"});
    EXPECT_EQ(testing_db::RecordedPauses(), std::vector<unsigned>{2000});
}

// A rehearsal's chain prints and sends the same, without the client's pause.
TEST(MainChainFrameTest, WithThePauseLeftOutTheFrameIsTheSameWithoutIt) {
    Chains chains;
    testing_db::RecordedPauses().clear();
    EXPECT_EQ(chains.RunMain(201, upgrade::ClientPause::LeftOut), Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
    EXPECT_EQ(chains.log.Statements(), std::vector<std::string>{"update verinfo set dbversion=201;"});
    EXPECT_TRUE(testing_db::RecordedPauses().empty());
}

// The message names no statement, and the closing line follows it directly without a line break. A
// refused stamp does not keep the chain from finishing its output.
TEST(MainChainFrameTest, FailedStampIsReportedWithoutTheStatement) {
    Chains chains;
    chains.main.FailEverything();
    EXPECT_EQ(chains.RunMain(5000), Gbk("软件正在操作,请勿关闭!\nSave db version fail.Execute Finished!"));
}

TEST(ArbitrageChainFrameTest, StoredVersionAtOrAboveTheLastStepStampsOnly) {
    // 44 is the first version with no step left, and 90 lies well above it. The stamp has the same
    // text for both.
    for (int64_t stored : {44, 90}) {
        Chains chains;
        chains.arbitrage.Rows(kVersionQuery, {{stored}});
        EXPECT_EQ(chains.RunArbitrage(), "");
        EXPECT_EQ(chains.Sent(), (std::vector<std::string>{kVersionQuery, kArbitrageStamp})) << stored;
        EXPECT_EQ(chains.arbitrage.openCursors(), 0);
    }
}

// The version row bootstrap when the version cannot be read.
TEST(ArbitrageChainFrameTest, VersionBootstrap) {
    // versionQueryFails separates the two ways of having no version. A refused query leads to the
    // catalogue and the create statement, while a query that succeeds without a row leads straight
    // to the insert.
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        bool versionQueryFails;
        std::vector<std::string> expectedStart;
        std::string expectedOutputStart;
    };
    // Only the start of each run is listed, up to the position table of step 0, because the steps
    // after it are the same work in each case. A refused insert still lets the record be sent,
    // since the table exists by then.
    const Case cases[] = {
        {"no version table", {}, true,
         {kVersionQuery, kCatalogueQuery, kCreateVersionTable, kInsertVersionRow, kBegin, kRecordStepOne,
          kCreateArpos},
         ""},
        {"create refused: no insert, no records", {kCreateVersionTable}, true,
         {kVersionQuery, kCatalogueQuery, kCreateVersionTable, kBegin, kCreateArpos},
         std::string("Exesql fail. [") + kCreateVersionTable + "]"},
        {"insert refused", {kInsertVersionRow}, true,
         {kVersionQuery, kCatalogueQuery, kCreateVersionTable, kInsertVersionRow, kBegin, kRecordStepOne,
          kCreateArpos},
         std::string("ExeSql fail. [") + kInsertVersionRow + "]"},
        {"table without its row", {}, false,
         {kVersionQuery, kInsertVersionRow, kBegin, kRecordStepOne, kCreateArpos}, ""},
    };
    for (const Case& c : cases) {
        Chains chains;
        for (const std::string& statement : c.failing) chains.arbitrage.Fail(statement);
        if (c.versionQueryFails) chains.arbitrage.Fail(kVersionQuery);
        const std::string output = chains.RunArbitrage();
        const auto sent = chains.Sent();
        // The size is asserted first because the next check builds a range of that length from the
        // beginning.
        ASSERT_GE(sent.size(), c.expectedStart.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + c.expectedStart.size()), c.expectedStart)
            << c.name;
        // rfind with position 0 is a prefix test. An empty expected start matches any output, so
        // those cases leave the printed text open.
        EXPECT_EQ(output.rfind(c.expectedOutputStart, 0), 0u) << c.name << ": " << output;
        // Refused bootstrap statements do not clear the success flag, so the stamp is still the
        // last statement.
        EXPECT_EQ(sent.back(), kArbitrageStamp) << c.name;
    }
}

// A failed version query hands back a cursor standing on a row: that cursor
// is released unread, and the catalogue asked.
TEST(ArbitrageChainFrameTest, FailedVersionQueryWithACursorBootstraps) {
    Chains chains;
    // Were this row read, the chain would start at 44 and send only its stamp. The create and
    // insert expected below show that the row was ignored.
    chains.arbitrage.Rows(kVersionQuery, {{int64_t{44}}});
    chains.arbitrage.FailWithCursor(kVersionQuery);
    chains.RunArbitrage();
    const auto sent = chains.Sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
              (std::vector<std::string>{kVersionQuery, kCatalogueQuery, kCreateVersionTable, kInsertVersionRow}));
    EXPECT_EQ(chains.arbitrage.openCursors(), 0);
}

// A refused version query over a version table that is there, refused once
// more: nothing is sent after it, and the chain gives back what it found.
TEST(ArbitrageChainFrameTest, AVersionTableThatCannotBeReadStopsTheChain) {
    struct Case {
        const char* name;
        bool catalogueRefused;
        upgrade::VersionTable found;
    };
    for (const Case& c : {Case{"cannot be read now", true, upgrade::VersionTable::Unreadable},
                          Case{"of another layout", false, upgrade::VersionTable::UnknownLayout}}) {
        Chains chains;
        chains.arbitrage.Fail(kVersionQuery);
        // A count of 1 replaces the constructor's 0, so the refusal can no longer be taken for a
        // missing table. In the first case the catalogue query is refused too, and the scripted
        // count is never seen.
        chains.arbitrage.Rows(kCatalogueQuery, {{int64_t{1}}});
        if (c.catalogueRefused) chains.arbitrage.Fail(kCatalogueQuery);
        EXPECT_EQ(chains.RunArbitrage(), "") << c.name;
        // The version is asked again only when the catalogue has answered. Neither list holds a
        // create, a step or a stamp.
        const std::vector<std::string> sent =
            c.catalogueRefused ? std::vector<std::string>{kVersionQuery, kCatalogueQuery}
                               : std::vector<std::string>{kVersionQuery, kCatalogueQuery, kVersionQuery};
        EXPECT_EQ(chains.Sent(), sent) << c.name;
        // Asserted before std::get, which throws when the variant holds another type.
        ASSERT_TRUE(std::holds_alternative<upgrade::VersionTable>(chains.outcome)) << c.name;
        EXPECT_EQ(std::get<upgrade::VersionTable>(chains.outcome), c.found) << c.name;
    }
}

// The version query refused while the catalogue, asked next, answers: the
// lock had ended; the version asked once more is the chain's.
TEST(ArbitrageChainFrameTest, AVersionReadOnTheSecondTryIsTheChains) {
    Chains chains;
    chains.arbitrage.Rows(kVersionQuery, {{int64_t{44}}});
    chains.arbitrage.Rows(kCatalogueQuery, {{int64_t{1}}});
    // The predicate refuses the first version query and then remembers it: the first call with
    // that text sets refused and returns true, and each later call returns false. It has to be
    // mutable to change its own captured state.
    chains.arbitrage.FailWhen([refused = false](const std::string& statement) mutable {
        if (refused || statement != kVersionQuery) return false;
        return refused = true;
    });
    EXPECT_EQ(chains.RunArbitrage(), "");
    // The second query reads 44, so no step runs and only the stamp follows. Nothing is created,
    // because the catalogue reported the table.
    EXPECT_EQ(chains.Sent(), (std::vector<std::string>{kVersionQuery, kCatalogueQuery, kVersionQuery, kArbitrageStamp}));
}

// Version 0 is stored, so step 0 runs and its create is refused. Version 44 must then not be
// stored, or a later run would pass over the step that failed.
TEST(ArbitrageChainFrameTest, FailedStepZeroClearsTheFlagButTheChainRunsOn) {
    Chains chains;
    chains.arbitrage.Rows(kVersionQuery, {{int64_t{0}}});
    chains.arbitrage.Fail(kCreateArpos);
    const std::string output = chains.RunArbitrage();
    EXPECT_EQ(output.rfind(std::string("ExeSql fail. [") + kCreateArpos + "]", 0), 0u) << output;
    const auto sent = chains.Sent();
    // The count of 0 covers the last step's record too, since it has the same text as the stamp.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kArbitrageStamp), 0);
}

TEST(ArbitrageChainFrameTest, PositiveVersionPassesOverStepZero) {
    Chains chains;
    // Any version above 0 says that the position table was made before, so creating it again must
    // not be tried.
    chains.arbitrage.Rows(kVersionQuery, {{int64_t{3}}});
    chains.RunArbitrage();
    const auto sent = chains.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kCreateArpos), 0);
}

TEST(ArbitrageChainFrameTest, FailedStampIsReportedWithTheStatement) {
    Chains chains;
    // At 44 no step runs, so the stamp's message is the whole output and can be compared exactly.
    chains.arbitrage.Rows(kVersionQuery, {{int64_t{44}}});
    chains.arbitrage.Fail(kArbitrageStamp);
    EXPECT_EQ(chains.RunArbitrage(), std::string("ExeSql fail.[") + kArbitrageStamp + "]");
}

}  // namespace
