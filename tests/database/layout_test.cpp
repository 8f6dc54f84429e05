// The layout tables held against each sample pair after a run of the real
// tool: every table they name is there with every column they name, as the
// engine itself reports them; and the run's verdict says so.
#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;

bool Holds(const std::vector<TextRow>& names, const char* name) {
    for (const TextRow& row : names) {
        if (row.at(0) && strcasecmp(row.at(0)->c_str(), name) == 0) return true;
    }
    return false;
}

void ExpectLayout(const std::filesystem::path& file, const upgrade::Layout& layout) {
    const std::vector<TextRow> tables = QueryRows(file, "select name from sqlite_master where type='table';", 1);
    for (const upgrade::LayoutEntry& entry : layout) {
        SCOPED_TRACE(file.filename().string() + " step " + std::to_string(entry.step) + " " + entry.table);
        ASSERT_TRUE(Holds(tables, entry.table));
        const std::vector<TextRow> columns =
            QueryRows(file, std::string("select name from pragma_table_info('") + entry.table + "');", 1);
        for (const upgrade::LayoutColumn& column : entry.columns) EXPECT_TRUE(Holds(columns, column.name)) << column.name;
    }
}

TEST(LayoutTest, EachSamplePairHoldsTheLayoutAfterARun) {
    struct Pair {
        const char* main;
        const char* arbitrage;
        std::string verdict;
    };
    const Pair pairs[] = {
        {"main_v30", "arbitrage_initial",
         "\nUpgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. 4 statements were refused; each adds what "
         "is already there.\n"},
        {"main_v30", "arbitrage_v28",
         "\nUpgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. 4 statements were refused; each adds what "
         "is already there.\n"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.main) + " and " + pair.arbitrage);
        ScratchDirectory dir;
        BuildDatabase(dir / "vemradb.dat", pair.main);
        BuildDatabase(dir / "VarUruzuvozi.dat", pair.arbitrage);
        const ToolRun run = RunTool(dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), pair.verdict);
        ExpectLayout(dir / "vemradb.dat", upgrade::MainDatabaseLayout());
        ExpectLayout(dir / "VarUruzuvozi.dat", upgrade::ArbitrageDatabaseLayout());
    }
}

}  // namespace
