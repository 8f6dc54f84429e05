// The step loop both chains share, on steps of the test's own: gates, order,
// targets, each step's transaction and progress record, own reports, silent
// entries and the success flag.
#include <gtest/gtest.h>

#include <functional>

#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace upgrade;
using testing_db::CallLog;
using testing_db::RecordingDb;

// The loop fills %d with the version a later run is to start from. With no step left to come it
// writes kFinal instead, here 500, which is well above the step numbers used in these tests.
constexpr char kStoreVersion[] = "update version set v=%d;";
constexpr int kFinal = 500;
// Compared with the log and also handed to Fail, so the text must match what the loop sends to the
// letter. The begin on the second database is a different statement, "Begin Immediate
// Transaction;", and is spelled out where it is expected.
const std::string kBegin = "Begin Transaction;";
const std::string kCommit = "Commit Transaction;";
const std::string kRollback = "Rollback Transaction;";

// One set of recording databases with the loop run over it. The log and the record of reported
// statements grow across several calls of Run on one Loop, while flagKept and stop hold the
// outcome of the last call only. Tests of separate cases therefore make a new Loop each time.
struct Loop : testing_db::RecordingDatabases {
    std::string Run(const std::vector<Step>& steps, int version, ChainDatabase chain = ChainDatabase::Main) {
        return testing_db::Printed([&] {
            // The last member, true, says that the chain keeps version records. A test that needs
            // a chain without them has to call RunSteps itself.
            const StepsOutcome outcome = RunSteps(steps, version, databases, {chain, "main.db", kStoreVersion, kFinal, true}, room, progress);
            flagKept = outcome.flagKept;
            stop = outcome.stop;
        });
    }
    // Every statement sent, as "connection: statement".
    std::vector<std::string> Calls() const {
        // Both connections write to one log, so the order between main and arbitrage is kept and
        // can be checked. Calls of other kinds are left out.
        std::vector<std::string> calls;
        for (const testing_db::Call& call : log.calls) {
            if (call.operation == "Execute" || call.operation == "Query") calls.push_back(call.connection + ": " + call.text);
        }
        return calls;
    }
    // Starts as false, so a test that expects true also shows that the outcome was copied.
    bool flagKept = false;
    std::optional<StepStop> stop;
};

// The record of reported statements, one "database, step: text" each.
std::vector<std::string> Recorded(const ReportedStatements& reported) {
    // Turns the entries into plain lines that can be compared in one go. The step is optional: a
    // statement sent outside the loop has none and reads "outside the steps".
    std::vector<std::string> lines;
    for (const ReportedStatement& statement : reported) {
        std::string line = statement.database == ChainDatabase::Main ? "main" : "arbitrage";
        line += statement.step ? ", step " + std::to_string(*statement.step) : ", outside the steps";
        lines.push_back(line + ": " + statement.text);
    }
    return lines;
}

// Steps in table order, as the main chain holds 120 before 119.
std::vector<Step> OutOfOrderSteps() {
    // Each statement is "s" and its step's number, so the tests can tell it from the transaction
    // and version statements around it.
    return {
        {118, R2, {"s118"}},
        {120, R2, {"s120"}},
        {119, R2, {"s119"}},
        {121, R2, {"s121"}},
    };
}

// A step runs when its number is not below the version, wherever it stands in the table. From 119
// the loop sends 120, 119 and 121; from 120 it passes over 119, although that stands between two
// steps that run.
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
            // Keeps the steps' own statements. The begins, commits and version records do not
            // start with "s1".
            if (statement.rfind("s1", 0) == 0) sent.push_back(statement);
        }
        EXPECT_EQ(sent, expected) << "version " << version;
    }
}

// Each step is one transaction that opens with the record of where a later
// run starts: the lowest step still to come, so 119 after 118 and after 120,
// and the chain's final version after the last.
TEST(RunStepsTest, EachStepIsOneTransactionWithTheRecordOfTheLowestStepStillToCome) {
    // From 118, the steps left after 120 are 119 and 121, so the record stays at 119. Writing 121
    // there would make a later run pass over 119 if this one ended before reaching it. From 120
    // the gate has already dropped 119, so the record after 120 is 121.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {118, {"main: Begin Transaction;", "main: update version set v=119;", "main: s118", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=119;", "main: s120", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=121;", "main: s119", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=500;", "main: s121", "main: Commit Transaction;"}},
        {120, {"main: Begin Transaction;", "main: update version set v=121;", "main: s120", "main: Commit Transaction;",
               "main: Begin Transaction;", "main: update version set v=500;", "main: s121", "main: Commit Transaction;"}},
    };
    for (const auto& [version, expected] : cases) {
        Loop loop;
        // The empty output shows that a run without failures prints nothing.
        EXPECT_EQ(loop.Run(OutOfOrderSteps(), version), "");
        EXPECT_EQ(loop.Calls(), expected) << "version " << version;
    }
}

// The main transaction opens first and commits last, and it holds the version record. If the
// arbitrage commit fails, the record can still be rolled back, so the record never runs ahead of
// the work on the other database. Step 33 sends nothing to arbitrage and opens no transaction
// there.
TEST(RunStepsTest, AMainStepWritingTheArbitrageDatabaseHasATransactionThereToo) {
    Loop loop;
    loop.Run({{32, R2, {"a", OnArbitrage("b")}}, {33, R2, {"c"}}}, 0);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{
                                "main: Begin Transaction;", "main: update version set v=33;",
                                "arbitrage: Begin Immediate Transaction;", "main: a", "arbitrage: b",
                                "arbitrage: Commit Transaction;", "main: Commit Transaction;",
                                "main: Begin Transaction;", "main: update version set v=500;", "main: c",
                                "main: Commit Transaction;"}));
}

// In the arbitrage chain a plain statement and one marked OnArbitrage go to the same connection.
// One transaction covers both, the version record is written there too, and main sees no statement
// at all.
TEST(RunStepsTest, PlainStatementsGoToTheChainsOwnDatabase) {
    Loop loop;
    loop.Run({{1, R2, {"a", OnArbitrage("b")}}}, 0, ChainDatabase::Arbitrage);
    EXPECT_TRUE(loop.log.Statements("main").empty());
    EXPECT_EQ(loop.Calls(),
              (std::vector<std::string>{"arbitrage: Begin Transaction;", "arbitrage: update version set v=500;",
                                        "arbitrage: a", "arbitrage: b", "arbitrage: Commit Transaction;"}));
}

// A procedure with transaction statements of its own, which gives up when
// its own begin fails.
void ProcedureWithItsOwnTransaction(const Databases& databases) {
    // Inside a step this begin has to report success although it is not sent. If it failed, the
    // procedure would send "own begin failed" and leave, and the expected calls would show it.
    if (!Send(databases.main, kBeginTransaction)) {
        Send(databases.main, "own begin failed");
        return;
    }
    Send(databases.main, "p1");
    // Not sent either. Were it to reach the engine, it would undo the step's version record along
    // with p1.
    Send(databases.main, kRollbackTransaction);
    databases.arbitrage.Query("q", nullptr);
    Send(databases.main, kCommitTransaction);
}

// The procedure's begin, rollback and commit are missing from the calls, while p1 and q go through
// between the step's own begin and commit. No transaction is opened on arbitrage for a procedure
// of the main chain, so the failed q is not followed by a begin that asks whether one lives, and
// the step still commits.
TEST(RunStepsTest, InsideTheStepsTransactionAProceduresOwnTransactionStatementsAreNotSent) {
    Loop loop;
    loop.arbitrage.Fail("q");
    loop.Run({{5, ProcedureWithItsOwnTransaction}, {6, R1, {"x"}}}, 5);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"main: Begin Transaction;", "main: update version set v=6;",
                                                      "main: p1", "arbitrage: q", "main: Commit Transaction;",
                                                      "main: Begin Transaction;", "main: update version set v=500;",
                                                      "main: x", "main: Commit Transaction;"}));
    // From version 6 step 5 is gated out, so not even a begin is sent.
    Loop later;
    later.Run({{5, ProcedureWithItsOwnTransaction}}, 6);
    EXPECT_TRUE(later.Calls().empty());
}

// The step gives its statements a report format, and a single entry can replace it, as "b" does,
// or print nothing, as "c" does. The entry sent to arbitrage keeps the format of its step. The
// reports come out in the order in which the statements were sent.
TEST(RunStepsTest, ReportsEachFailureInItsFormatOnceItsStepIsCommitted) {
    Loop loop;
    // A length of one picks the plain statements and leaves begins, commits and records alone. The
    // "%s" in the longer text must come out unchanged, which it would not if the text were itself
    // used as a format.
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
    // After each failure inside the step's transaction the engine is asked
    // whether the transaction lives: it refuses a new one.
    EXPECT_EQ(loop.log.Statements("arbitrage"),
              (std::vector<std::string>{"Begin Immediate Transaction;", "d", kBegin, kCommit}));
}

// Each report printed is recorded with the database its statement went to
// and its step, also when a main step sends one text to both databases and
// the arbitrage chain sends it again; outside the steps, with none. A silent
// failure is not recorded.
TEST(RunStepsTest, RecordsEachReportedStatementWithItsDatabaseAndStep) {
    Loop loop;
    loop.main.Fail("same");
    // "quiet" fails as well, so its absence from the record is due to the entry being silent and
    // not to its success.
    loop.arbitrage.FailWhen([](const std::string& statement) { return statement == "same" || statement == "quiet"; });
    EXPECT_EQ(loop.Run({{32, R2, {"same", OnArbitrage("same")}}}, 0),
              "\n Execute Sql fail: [same]\n Execute Sql fail: [same]");
    // The same Loop runs again, so the entries of this run are added to those of the first. The
    // text is the same in all of them; database and step alone tell them apart.
    EXPECT_EQ(loop.Run({{1, R8, {"same", Silent("quiet")}}}, 0, ChainDatabase::Arbitrage), "ExeSql fail.[same]");
    // Sent straight to the connection with no loop running, which is why the entry carries no
    // step.
    EXPECT_EQ(testing_db::Printed([&] { Send(loop.databases.arbitrage, "same", R8); }), "ExeSql fail.[same]");
    EXPECT_EQ(Recorded(loop.chains.reported),
              (std::vector<std::string>{"main, step 32: same", "arbitrage, step 32: same", "arbitrage, step 1: same",
                                        "arbitrage, outside the steps: same"}));
}

// A step the engine does not keep stops the loop at once: what it sent is
// rolled back on each connection still in its transaction, in the reverse
// order of their begin, its reports are dropped, and nothing more is sent.
TEST(RunStepsTest, AStepTheEngineDoesNotKeepStopsTheLoop) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    // The fault is set on a new Loop before the run, and calls is the complete list expected from
    // both connections. The last four fields are what the stop must say. The statement is empty
    // when the loop stopped between steps, with no statement to name.
    struct Case {
        const char* name;
        ChainDatabase chain;
        std::function<void(Loop&)> fault;
        std::vector<std::string> calls;
        StopCause cause;
        int step;
        ChainDatabase database;
        std::string statement;
    };
    // Room figures: the first `ample` measures find plenty, the rest 15 MiB
    // free beside a 1 MiB file.
    const auto roomRunsOutAfter = [](int ample) {
        // Both lambdas take ample by copy, because the parameter is gone by the time the loop
        // measures. The counter belongs to the installed function and starts at 0 with every
        // fault: with ample 0 the first measure already finds 15 MiB, with ample 1 the second
        // does.
        return [ample](Loop& loop) {
            loop.room.measure = [ample, measured = 0]() mutable {
                return DiskFigures{measured++ < ample ? uint64_t{1} << 40 : 15 * kMiB, kMiB};
            };
        };
    };
    // How step 32 opens in the main chain. The record names 33, the next step. The arbitrage begin
    // is there because the step also writes to that database.
    const std::string mainBegun[] = {"main: Begin Transaction;", "main: update version set v=33;",
                                     "arbitrage: Begin Immediate Transaction;"};
    // Holds mainBegun by reference, so it can be used only within this test. It returns a new list
    // each time and leaves the shared opening as it is.
    const auto afterMainBegun = [&mainBegun](std::initializer_list<std::string> more) {
        std::vector<std::string> calls(std::begin(mainBegun), std::end(mainBegun));
        calls.insert(calls.end(), more);
        return calls;
    };
    // A rollback goes only to a connection with something open: none after a refused begin, and
    // main alone once arbitrage has committed. When a failure ended the transaction, the begin
    // sent to ask about it succeeds and opens a new one, which is why a rollback follows on that
    // connection too. When the begin is refused, the step's transaction still lives.
    const Case cases[] = {
        {"main begin refused", ChainDatabase::Main, [](Loop& loop) { loop.main.Fail(kBegin); },
         {"main: Begin Transaction;"}, StopCause::Refused, 32, ChainDatabase::Main, kBegin},
        {"record refused", ChainDatabase::Main, [](Loop& loop) { loop.main.Fail("update version set v=33;"); },
         {"main: Begin Transaction;", "main: update version set v=33;", "main: Rollback Transaction;"},
         StopCause::Refused, 32, ChainDatabase::Main, "update version set v=33;"},
        {"arbitrage begin refused", ChainDatabase::Main,
         [](Loop& loop) { loop.arbitrage.Fail("Begin Immediate Transaction;"); },
         afterMainBegun({"main: Rollback Transaction;"}), StopCause::Refused, 32, ChainDatabase::Arbitrage,
         "Begin Immediate Transaction;"},
        {"arbitrage commit refused", ChainDatabase::Main, [](Loop& loop) { loop.arbitrage.Fail(kCommit); },
         afterMainBegun({"main: a", "arbitrage: b", "arbitrage: Commit Transaction;",
                         "arbitrage: Rollback Transaction;", "main: Rollback Transaction;"}),
         StopCause::Refused, 32, ChainDatabase::Arbitrage, kCommit},
        {"main commit refused", ChainDatabase::Main, [](Loop& loop) { loop.main.Fail(kCommit); },
         afterMainBegun({"main: a", "arbitrage: b", "arbitrage: Commit Transaction;", "main: Commit Transaction;",
                         "main: Rollback Transaction;"}),
         StopCause::Refused, 32, ChainDatabase::Main, kCommit},
        {"main transaction ended", ChainDatabase::Main, [](Loop& loop) { loop.main.FailEndingTransaction("a"); },
         afterMainBegun({"main: a", "main: Begin Transaction;", "main: Rollback Transaction;",
                         "arbitrage: Rollback Transaction;"}),
         StopCause::TransactionEnded, 32, ChainDatabase::Main, "a"},
        {"arbitrage transaction ended", ChainDatabase::Main,
         [](Loop& loop) { loop.arbitrage.FailEndingTransaction("b"); },
         afterMainBegun({"main: a", "arbitrage: b", "arbitrage: Begin Transaction;",
                         "arbitrage: Rollback Transaction;", "main: Rollback Transaction;"}),
         StopCause::TransactionEnded, 32, ChainDatabase::Arbitrage, "b"},
        {"no room before the first step", ChainDatabase::Main, roomRunsOutAfter(0), {}, StopCause::DiskNearlyFull, 32,
         ChainDatabase::Main, ""},
        {"no room before the second step", ChainDatabase::Main, roomRunsOutAfter(1),
         afterMainBegun({"main: a", "arbitrage: b", "arbitrage: Commit Transaction;", "main: Commit Transaction;"}),
         StopCause::DiskNearlyFull, 33, ChainDatabase::Main, ""},
        {"no room after a failure", ChainDatabase::Main,
         [&](Loop& loop) {
             // Two faults together. The first measure, before step 32, finds plenty; the second
             // comes after "a" has failed and finds too little. The stop then gives the disk as
             // its cause and still names "a" as the statement.
             roomRunsOutAfter(1)(loop);
             loop.main.Fail("a");
         },
         afterMainBegun({"main: a", "main: Begin Transaction;", "arbitrage: Rollback Transaction;",
                         "main: Rollback Transaction;"}),
         StopCause::DiskNearlyFull, 32, ChainDatabase::Main, "a"},
        {"arbitrage chain: begin refused", ChainDatabase::Arbitrage, [](Loop& loop) { loop.arbitrage.Fail(kBegin); },
         {"arbitrage: Begin Transaction;"}, StopCause::Refused, 32, ChainDatabase::Arbitrage, kBegin},
        {"arbitrage chain: record refused", ChainDatabase::Arbitrage,
         [](Loop& loop) { loop.arbitrage.Fail("update version set v=33;"); },
         {"arbitrage: Begin Transaction;", "arbitrage: update version set v=33;", "arbitrage: Rollback Transaction;"},
         StopCause::Refused, 32, ChainDatabase::Arbitrage, "update version set v=33;"},
        {"arbitrage chain: commit refused", ChainDatabase::Arbitrage, [](Loop& loop) { loop.arbitrage.Fail(kCommit); },
         {"arbitrage: Begin Transaction;", "arbitrage: update version set v=33;", "arbitrage: a", "arbitrage: b",
          "arbitrage: Commit Transaction;", "arbitrage: Rollback Transaction;"},
         StopCause::Refused, 32, ChainDatabase::Arbitrage, kCommit},
        {"arbitrage chain: transaction ended", ChainDatabase::Arbitrage,
         [](Loop& loop) { loop.arbitrage.FailEndingTransaction("a"); },
         {"arbitrage: Begin Transaction;", "arbitrage: update version set v=33;", "arbitrage: a",
          "arbitrage: Begin Transaction;", "arbitrage: Rollback Transaction;"},
         StopCause::TransactionEnded, 32, ChainDatabase::Arbitrage, "a"},
    };
    for (const Case& c : cases) {
        Loop loop;
        c.fault(loop);
        // Added to the fault of the case. On main, a loop that wrongly went on to step 33 would
        // fail at "c" and print a report, which the check for empty output would catch.
        loop.main.FailWhen([](const std::string& statement) { return statement == "c"; });
        const std::string output = loop.Run({{32, R2, {"a", OnArbitrage("b")}}, {33, R2, {"c"}}}, 0, c.chain);
        EXPECT_EQ(loop.Calls(), c.calls) << c.name;
        EXPECT_EQ(output, "") << c.name;
        EXPECT_TRUE(loop.chains.reported.empty()) << c.name;
        // Ends the whole test if there is no stop, since the lines below read through the
        // optional.
        ASSERT_TRUE(loop.stop) << c.name;
        EXPECT_EQ(loop.stop->cause, c.cause) << c.name;
        EXPECT_EQ(loop.stop->step, c.step) << c.name;
        EXPECT_EQ(loop.stop->database, c.database) << c.name;
        EXPECT_EQ(loop.stop->statement, c.statement) << c.name;
        // Expected in every case, also where arbitrage had already committed its part of the step
        // before main refused.
        EXPECT_TRUE(loop.stop->resumable) << c.name;
    }
}

// A procedure of a step the engine ended: nothing it sends after that, on
// either database, reaches the engine.
void ProcedureGoingOnAfterAFailure(const Databases& databases) {
    // The procedure ignores the results, so it is up to the connections to hold back what follows.
    // p2 tries the connection that failed and q the other one.
    Send(databases.arbitrage, "p1");
    Send(databases.arbitrage, "p2");
    DbResultSet* cursor = nullptr;
    databases.main.Query("q", &cursor);
}

// The begin after p1 asks whether the transaction lives; it succeeds, so the new transaction is
// rolled back. Neither p2 nor q appears, and step 33 does not start.
TEST(RunStepsTest, AProcedureOfAStoppedStepSendsNothingMore) {
    Loop loop;
    loop.arbitrage.FailEndingTransaction("p1");
    loop.Run({{32, ProcedureGoingOnAfterAFailure}, {33, R8, {"next"}}}, 0, ChainDatabase::Arbitrage);
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"arbitrage: Begin Transaction;",
                                                      "arbitrage: update version set v=33;", "arbitrage: p1",
                                                      "arbitrage: Begin Transaction;",
                                                      "arbitrage: Rollback Transaction;"}));
    ASSERT_TRUE(loop.stop);
    // The stop names the statement that ended the transaction, not a later one that was held back.
    EXPECT_EQ(loop.stop->statement, "p1");
}

// Without a version table a chain sends no records: each would be refused
// and stop the run at its first step.
TEST(RunStepsTest, AChainWithoutRecordsSendsNone) {
    Loop loop;
    testing_db::Printed([&] {
        // Called directly because Loop::Run passes true for the records. With false each step is
        // still a transaction of its own, only without the version statement.
        loop.stop = RunSteps({{1, R2, {"a"}}, {2, R2, {"b"}}}, 0, loop.databases,
                             {ChainDatabase::Main, "main.db", kStoreVersion, kFinal, false}, loop.room, loop.progress)
                        .stop;
    });
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"main: Begin Transaction;", "main: a", "main: Commit Transaction;",
                                                      "main: Begin Transaction;", "main: b",
                                                      "main: Commit Transaction;"}));
    EXPECT_FALSE(loop.stop);
}

// A flag-clearing statement that fails: the step is rolled back, its report
// printed, and no later step is recorded.
TEST(RunStepsTest, AFailedFlagClearingStatementRollsBackItsStepAndEndsTheRecords) {
    // The rollback takes the record of version 3 with it, and steps 3 and 4 commit without one.
    // The stored version therefore stays where it was before step 2, and a later run comes back to
    // that step. Unlike a step that stops the loop, this one keeps its report.
    Loop loop;
    loop.arbitrage.Fail("flagged");
    const std::string output = loop.Run(
        {{2, R8, {ClearsSuccessFlag("flagged")}}, {3, R8, {ClearsSuccessFlag("next")}}, {4, R2, {"plain"}}}, 0,
        ChainDatabase::Arbitrage);
    EXPECT_FALSE(loop.flagKept);
    EXPECT_EQ(output, "ExeSql fail.[flagged]");
    EXPECT_EQ(Recorded(loop.chains.reported), std::vector<std::string>{"arbitrage, step 2: flagged"});
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{
                                "arbitrage: Begin Transaction;", "arbitrage: update version set v=3;",
                                "arbitrage: flagged", "arbitrage: Begin Transaction;",
                                "arbitrage: Rollback Transaction;", "arbitrage: Begin Transaction;",
                                "arbitrage: next", "arbitrage: Commit Transaction;",
                                "arbitrage: Begin Transaction;", "arbitrage: plain", "arbitrage: Commit Transaction;"}));
}

// A plain statement that fails is reported but leaves the flag as it is. "none" matches no
// statement and stands for a run without failures.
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

TEST(ListColumnsTest, ExpandsAnItemIntoItsRows) {
    using namespace upgrade::listcolumns;
    // The row's numbers fill the placeholders among the values: row "a" puts 7, 94 and 400 in
    // their places. The index counts up from firstIdx, so the rows get 22 and 23. The second row
    // brings its own form, which changes the opening, the first value and the blanks after commas
    // but not the values.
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
    // One item becomes one statement for each row. The item's own report format must hold against
    // the different one given to the step.
    const Step step(1, R2, {item});
    ASSERT_EQ(step.statements.size(), 2u);
    EXPECT_EQ(step.statements[1].reportFormat->format, R1.format);
}

}  // namespace
