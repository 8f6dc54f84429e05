// The step loop both chains share, on steps of the test's own: gates, order,
// targets, each step's transaction and progress record, own reports, silent
// entries and the success flag.
#include <gtest/gtest.h>

#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace upgrade;
using testing_db::CallLog;
using testing_db::RecordingDb;

constexpr char kStoreVersion[] = "update version set v=%d;";
constexpr int kFinal = 500;
const std::string kBegin = "Begin Transaction;";
const std::string kCommit = "Commit Transaction;";
const std::string kRollback = "Rollback Transaction;";

struct Loop : testing_db::RecordingDatabases {
    std::string Run(const std::vector<Step>& steps, int version, ChainDatabase chain = ChainDatabase::Main) {
        return testing_db::Printed([&] {
            const StepsOutcome outcome = RunSteps(steps, version, databases, {chain, kStoreVersion, kFinal, true}, room);
            flagKept = outcome.flagKept;
            stop = outcome.stop;
        });
    }
    // Every statement sent, as "connection: statement".
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const testing_db::Call& call : log.calls) {
            if (call.operation == "Execute" || call.operation == "Query") calls.push_back(call.connection + ": " + call.text);
        }
        return calls;
    }
    bool flagKept = false;
    std::optional<StepStop> stop;
};

// Steps in table order, as the main chain holds 120 before 119.
std::vector<Step> OutOfOrderSteps() {
    return {
        {118, R2, {"s118"}},
        {120, R2, {"s120"}},
        {119, R2, {"s119"}},
        {121, R2, {"s121"}},
    };
}

TEST(RunStepsTest, GatesOnTheVersionAndKeepsTableOrder) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"s118", "s120", "s119", "s121"}},
        {118, {"s118", "s120", "s119", "s121"}},
        {119, {"s120", "s119", "s121"}},
        {120, {"s120", "s121"}},
        {121, {"s121"}},
        {122, {}},
    };
    for (const auto& [version, expected] : cases) {
        Loop loop;
        loop.Run(OutOfOrderSteps(), version);
        std::vector<std::string> sent;
        for (const std::string& statement : loop.log.Statements()) {
            if (statement.rfind("s1", 0) == 0) sent.push_back(statement);
        }
        EXPECT_EQ(sent, expected) << "version " << version;
    }
}

// Each step is one transaction that opens with the record of where a later
// run starts: the lowest step still to come, so 119 after 118 and after 120.
TEST(RunStepsTest, EachStepIsOneTransactionWithTheRecordOfTheLowestStepStillToCome) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {118, {"main: Begin Transaction;", "main: update version set v=119;", "main: s118", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=119;", "main: s120", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=121;", "main: s119", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: s121", "main: Commit Transaction;"}},
        {120, {"main: Begin Transaction;", "main: update version set v=121;", "main: s120", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: s121", "main: Commit Transaction;"}},
    };
    for (const auto& [version, expected] : cases) {
        Loop loop;
        EXPECT_EQ(loop.Run(OutOfOrderSteps(), version), "");
        EXPECT_EQ(loop.Calls(), expected) << "version " << version;
    }
}

TEST(RunStepsTest, AMainStepWritingTheArbitrageDatabaseHasATransactionThereToo) {
    Loop loop;
    loop.Run({{32, R2, {"a", OnArbitrage("b")}}, {33, R2, {"c"}}}, 0);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{
                                "main: Begin Transaction;", "main: update version set v=33;",
                                "arbitrage: Begin Transaction;", "main: a", "arbitrage: b",
                                "arbitrage: Commit Transaction;", "main: Commit Transaction;",
                                "main: Begin Transaction;", "main: c", "main: Commit Transaction;"}));
}

TEST(RunStepsTest, PlainStatementsGoToTheChainsOwnDatabase) {
    Loop loop;
    loop.Run({{1, R2, {"a", OnArbitrage("b")}}}, 0, ChainDatabase::Arbitrage);
    EXPECT_TRUE(loop.log.Statements("main").empty());
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"arbitrage: Begin Transaction;", "arbitrage: a", "arbitrage: b",
                                                      "arbitrage: Commit Transaction;"}));
}

// A procedure with transaction statements of its own, which gives up when
// its own begin fails.
void ProcedureWithItsOwnTransaction(const Databases& databases) {
    if (!Send(databases.main, kBeginTransaction)) {
        Send(databases.main, "own begin failed");
        return;
    }
    Send(databases.main, "p1");
    Send(databases.main, kRollbackTransaction);
    databases.arbitrage.Query("q", nullptr);
    Send(databases.main, kCommitTransaction);
}

TEST(RunStepsTest, InsideTheStepsTransactionAProceduresOwnTransactionStatementsAreNotSent) {
    Loop loop;
    loop.arbitrage.Fail("q");
    loop.Run({{5, ProcedureWithItsOwnTransaction}, {6, R1, {"x"}}}, 5);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"main: Begin Transaction;", "main: update version set v=6;",
                                                      "main: p1", "arbitrage: q", "main: Commit Transaction;",
                                                      "main: Begin Transaction;", "main: x", "main: Commit Transaction;"}));
    Loop later;
    later.Run({{5, ProcedureWithItsOwnTransaction}}, 6);
    EXPECT_TRUE(later.Calls().empty());
}

TEST(RunStepsTest, ReportsEachFailureInItsFormatOnceItsStepIsCommitted) {
    Loop loop;
    loop.main.FailWhen([](const std::string& statement) { return statement.size() == 1 || statement == "a 100%s;"; });
    loop.arbitrage.Fail("d");
    const std::vector<Step> steps{
        {1, R2, {"a 100%s;", Reported(R5, "b"), Silent("c"), OnArbitrage("d")}},
        {2, R6, {"e", "f"}},
    };
    const std::string output = loop.Run(steps, 0);
    EXPECT_EQ(output,
              "\n Execute Sql fail: [a 100%s;]"
              "Execute Sql fail -[b].\n"
              "\n Execute Sql fail: [d]"
              "Execute Sql fail -[e]Execute Sql fail -[f]");
    EXPECT_EQ(loop.log.Statements("arbitrage"), (std::vector<std::string>{kBegin, "d", kCommit}));
}

// A refused commit (another process reading the file) or begin: what the
// transaction held is rolled back and the step sent again as it stands, its
// reports as they come, then its record on its own.
TEST(RunStepsTest, AStepWhoseTransactionCannotBeHadIsSentAgainAsItStands) {
    struct Case {
        const char* name;
        std::string failingOnMain;       // the first such statement on main fails
        std::string failingOnArbitrage;  // the first such statement on arbitrage fails
        std::vector<std::string> expectedFirstAttempt;
    };
    const Case cases[] = {
        {"main begin refused", kBegin, "", {"main: Begin Transaction;"}},
        {"arbitrage begin refused", "", kBegin,
         {"main: Begin Transaction;", "main: update version set v=33;", "arbitrage: Begin Transaction;",
          "main: Rollback Transaction;"}},
        {"arbitrage commit refused", "", kCommit,
         {"main: Begin Transaction;", "main: update version set v=33;", "arbitrage: Begin Transaction;", "main: a",
          "arbitrage: b", "arbitrage: Commit Transaction;", "arbitrage: Rollback Transaction;",
          "main: Rollback Transaction;"}},
        {"main commit refused", kCommit, "",
         {"main: Begin Transaction;", "main: update version set v=33;", "arbitrage: Begin Transaction;", "main: a",
          "arbitrage: b", "arbitrage: Commit Transaction;", "main: Commit Transaction;",
          "main: Rollback Transaction;"}},
    };
    for (const Case& c : cases) {
        Loop loop;
        for (auto [db, failing] : {std::pair{&loop.main, c.failingOnMain}, {&loop.arbitrage, c.failingOnArbitrage}}) {
            db->FailWhen([failing, refused = false](const std::string& statement) mutable {
                if (statement == "a") return true;
                if (refused || statement != failing) return false;
                return refused = true;
            });
        }
        const std::string output = loop.Run({{32, R2, {"a", OnArbitrage("b")}}, {33, R2, {"c"}}}, 0);
        std::vector<std::string> expected = c.expectedFirstAttempt;
        for (const char* again : {"main: a", "arbitrage: b", "main: update version set v=33;",
                                  "main: Begin Transaction;", "main: c", "main: Commit Transaction;"}) {
            expected.push_back(again);
        }
        EXPECT_EQ(loop.Calls(), expected) << c.name;
        EXPECT_EQ(output, "\n Execute Sql fail: [a]") << c.name;
    }
}

// A flag-clearing statement that fails: the step is rolled back, its report
// printed, and no later step is recorded.
TEST(RunStepsTest, AFailedFlagClearingStatementRollsBackItsStepAndEndsTheRecords) {
    Loop loop;
    loop.arbitrage.Fail("flagged");
    const std::string output = loop.Run(
        {{2, R8, {ClearsSuccessFlag("flagged")}}, {3, R8, {ClearsSuccessFlag("next")}}, {4, R2, {"plain"}}}, 0,
        ChainDatabase::Arbitrage);
    EXPECT_FALSE(loop.flagKept);
    EXPECT_EQ(output, "ExeSql fail.[flagged]");
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{
                                "arbitrage: Begin Transaction;", "arbitrage: update version set v=3;",
                                "arbitrage: flagged", "arbitrage: Rollback Transaction;",
                                "arbitrage: Begin Transaction;", "arbitrage: next", "arbitrage: Commit Transaction;",
                                "arbitrage: Begin Transaction;", "arbitrage: plain", "arbitrage: Commit Transaction;"}));
}

TEST(RunStepsTest, OnlyFlaggedEntriesClearTheSuccessFlag) {
    const std::vector<Step> steps{{1, R8, {ClearsSuccessFlag("flagged")}}, {4, R2, {"plain"}}};
    struct Case {
        const char* failing;
        bool flagKept;
    };
    for (const Case& c : {Case{"flagged", false}, Case{"plain", true}, Case{"none", true}}) {
        Loop loop;
        loop.main.Fail(c.failing);
        loop.Run(steps, 0);
        EXPECT_EQ(loop.flagKept, c.flagKept) << c.failing;
    }
}

// Also outside a transaction a failed flag-clearing statement ends the
// records: its step is not recorded on its own.
TEST(RunStepsTest, AFlagClearedOutsideATransactionIsNotRecorded) {
    Loop loop;
    loop.arbitrage.FailWhen([](const std::string& statement) { return statement == "flagged" || statement == kBegin; });
    loop.Run({{2, R8, {ClearsSuccessFlag("flagged")}}, {3, R2, {"plain"}}, {4, R2, {"last"}}}, 0,
             ChainDatabase::Arbitrage);
    EXPECT_FALSE(loop.flagKept);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"arbitrage: Begin Transaction;", "arbitrage: flagged",
                                                      "arbitrage: Begin Transaction;", "arbitrage: plain",
                                                      "arbitrage: Begin Transaction;", "arbitrage: last"}));
}

TEST(ListColumnsTest, ExpandsAnItemIntoItsRows) {
    using namespace upgrade::listcolumns;
    const ListColumns item{
        .list = 136,
        .form = {.opening = "insert into listcolumns values(", .blankAfterComma = true},
        .values = {3289650, X, Text("F"), 20, Y, IDX, 1, 0, Z, 0},
        .firstIdx = 22,
        .rows = {{"a", 7, 94, 400},
                 Row{"b", 8, 62, 0}.WrittenAs({.opening = "insert into LISTCOLUMNS values(", .firstValue = "null"})},
        .reportFormat = R1};
    EXPECT_EQ(ListColumnsStatements(item),
              (std::vector<std::string>{
                  "insert into listcolumns values(NULL, 136, 'a', 3289650, 7, 'F', 20, 94, 22, 1, 0, 400, 0);",
                  "insert into LISTCOLUMNS values(null,136,'b',3289650,8,'F',20,62,23,1,0,0,0);"}));
    const Step step(1, R2, {item});
    ASSERT_EQ(step.statements.size(), 2u);
    EXPECT_EQ(step.statements[1].reportFormat->format, R1.format);
}

}  // namespace
