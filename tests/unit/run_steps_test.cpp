// The step loop both chains share, on steps of the test's own: gates, order,
// targets, own reports, silent entries and the success flag.
#include <gtest/gtest.h>

#include "chains/common/run_steps.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace upgrade;
using testing_db::CallLog;
using testing_db::RecordingDb;

int procedureRuns = 0;
const Databases* procedureDatabases = nullptr;
void CountingProcedure(const Databases& databases) {
    ++procedureRuns;
    procedureDatabases = &databases;
}

struct Loop : testing_db::RecordingDatabases {
    std::string Run(const std::vector<Step>& steps, int version) {
        return testing_db::Printed([&] { flagKept = RunSteps(steps, version, databases, main); });
    }
    bool flagKept = false;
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
        EXPECT_EQ(loop.log.Statements(), expected) << "version " << version;
    }
}

TEST(RunStepsTest, ReportsEachFailureInItsFormatAndGoesOn) {
    Loop loop;
    loop.main.FailEverything();
    loop.arbitrage.FailEverything();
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
    EXPECT_EQ(loop.log.Statements("arbitrage"), std::vector<std::string>{"d"});
    EXPECT_EQ(loop.log.Statements("main"), (std::vector<std::string>{"a 100%s;", "b", "c", "e", "f"}));
}

TEST(RunStepsTest, PlainStatementsGoToTheChainsOwnDatabase) {
    Loop loop;
    testing_db::Printed([&loop] { RunSteps({{1, R2, {"a", OnArbitrage("b")}}}, 0, loop.databases, loop.arbitrage); });
    EXPECT_TRUE(loop.log.Statements("main").empty());
    EXPECT_EQ(loop.log.Statements("arbitrage"), (std::vector<std::string>{"a", "b"}));
}

TEST(RunStepsTest, ProcedureStepsAreCalledThroughTheirRecord) {
    Loop loop;
    procedureRuns = 0;
    loop.Run({{5, CountingProcedure}, {6, R1, {"x"}}}, 5);
    EXPECT_EQ(procedureRuns, 1);
    EXPECT_EQ(procedureDatabases, &loop.databases);
    loop.Run({{5, CountingProcedure}}, 6);
    EXPECT_EQ(procedureRuns, 1);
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
        EXPECT_EQ(loop.log.Statements().size(), 2u) << c.failing;
    }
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
