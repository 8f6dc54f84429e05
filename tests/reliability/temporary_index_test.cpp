// The per-combination statements of main step 145 and arbitrage step 32 find
// their rows through the temporary indexes the steps make for them: the
// engine's plan for each, asked on the tool's own connection just before the
// statement is sent, searches the index instead of scanning the table. The
// indexes live only inside their step's transaction, so a run that is killed
// leaves none on the file for a later look; the plan is taken in the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;

struct IndexedForm {
    const char* statementStart;
    const char* plan;
};

const IndexedForm kIndexedForms[] = {
    {"select ID from TradeContract where ParentId = ",
     "SEARCH TradeContract USING INDEX dbupgrade_TradeContract_ParentId (ParentId=?)\n"},
    {"update ArOrder set SendOrderType=", "SEARCH ArOrder USING INDEX dbupgrade_ArOrder_ArId (ArId=?)\n"},
};

TEST(TemporaryIndexTest, PerCombinationStatementsSearchTheirIndexAndNoIndexStays) {
    testing_db::ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const fs::path log = dir.path() / "statements.log";
    const testing_db::ToolRun run = reliability::RunWithQueryPlans(dir.path(), log);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;

    const std::vector<reliability::LoggedStatement> statements = reliability::ReadStatementLog(log);
    for (const IndexedForm& form : kIndexedForms) {
        SCOPED_TRACE(form.statementStart);
        int sent = 0;
        for (const reliability::LoggedStatement& statement : statements) {
            if (!statement.text.starts_with(form.statementStart)) continue;
            ++sent;
            EXPECT_EQ(statement.plan, form.plan) << statement.text;
        }
        EXPECT_GT(sent, 1);
    }
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        EXPECT_TRUE(reliability::SelectRows(dir.path() / file,
                                            "select name from sqlite_master where name like 'dbupgrade%';")
                        .empty())
            << file;
    }
}

}  // namespace
