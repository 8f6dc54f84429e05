// The layout tables held against each sample pair after a run of the real
// tool: every table they name is there with every column they name, as the
// engine itself reports them; and the run's verdict says so.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;

// SQLite treats table and column names as equal whatever the case of their ASCII letters, so the
// lookup folds case too; an exact comparison would report a name as missing over its spelling
// alone. A NULL name matches nothing.
bool Holds(const std::vector<TextRow>& names, const char* name) {
    for (const TextRow& row : names) {
        if (row.at(0) && strcasecmp(row.at(0)->c_str(), name) == 0) return true;
    }
    return false;
}

// A missing table ends the check of this file at once, because ASSERT_TRUE returns from this
// function; the caller still goes on to its next file. Missing columns are only EXPECTed, so every
// one lacking in a table is reported together.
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
        // Each pair gets a directory of its own; in a shared one the second run would meet
        // databases already upgraded by the first.
        ScratchDirectory dir;
        BuildDatabase(dir / "vemradb.dat", pair.main);
        BuildDatabase(dir / "VarUruzuvozi.dat", pair.arbitrage);
        const ToolRun run = RunTool(dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // The whole remaining error output is compared, so any line besides the backup line, the
        // progress lines and this verdict fails the test, and so does a changed number of refused
        // statements.
        EXPECT_EQ(testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(run.errors)), pair.verdict);
        ExpectLayout(dir / "vemradb.dat", upgrade::MainDatabaseLayout());
        ExpectLayout(dir / "VarUruzuvozi.dat", upgrade::ArbitrageDatabaseLayout());
    }
}

// The default rows are what the steps leave: a run on the client's tables
// with every row removed (the version rows aside) leaves exactly them, by
// their keys, and its verdict finds them there.
TEST(LayoutTest, TheDefaultRowsAreThoseARunFromEmptyTablesLeaves) {
    ScratchDirectory dir;
    BuildDatabase(dir / "vemradb.dat", "main_v30");
    BuildDatabase(dir / "VarUruzuvozi.dat", "arbitrage_initial");
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        // The version table is spelled both verinfo and verInfo, hence lower(). Its rows must
        // survive, since they tell the tool which step to start from. The list is read completely
        // before the first delete.
        for (const TextRow& table :
             QueryRows(dir / file, "select name from sqlite_master where type='table' and lower(name)<>'verinfo';", 1)) {
            ASSERT_EQ(ExecuteOn(dir / file, "delete from [" + *table.at(0) + "];"), 0) << *table.at(0);
        }
    }
    const ToolRun run = RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    for (const upgrade::DefaultRows& table : upgrade::MainDatabaseDefaultRows()) {
        SCOPED_TRACE(table.table);
        std::vector<TextRow> expected;
        for (const std::vector<const char*>& row : table.rows) expected.emplace_back(row.begin(), row.end());
        std::vector<TextRow> stored;
        // Without key columns only the number of rows can be compared. A count of 2 becomes two
        // empty rows, which equal the expected ones only if the table lists two rows with no
        // values.
        if (table.keyColumns.empty()) {
            stored.resize(std::stoul(*QueryRows(dir / "vemradb.dat",
                                                std::string("select count(*) from ") + table.table + ";", 1)
                                          .at(0)
                                          .at(0)));
        } else {
            std::string columns;
            // The key columns are joined in their given order, such as "a,b", so each stored value
            // lines up with the value at the same place in the expected row.
            for (const char* column : table.keyColumns) columns += (columns.empty() ? "" : ",") + std::string(column);
            stored = QueryRows(dir / "vemradb.dat", "select " + columns + " from " + table.table + ";",
                               static_cast<int>(table.keyColumns.size()));
        }
        // A select without "order by" promises no order, so both sides are sorted as text.
        // Duplicates are kept: a row the steps inserted twice makes the comparison fail.
        std::sort(expected.begin(), expected.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, expected);
    }
}

}  // namespace
