// The combination list rebuild over a recording connection.
#include <gtest/gtest.h>

#include "chains/main/procedures.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::Gbk;
using testing_db::RecordingDb;
using Statements = std::vector<std::string>;

constexpr char kRename[] = "ALTER TABLE CombInstrumentList RENAME TO _CombInstrumentList_old_20220127;";
constexpr char kCreate[] = "CREATE TABLE CombInstrumentList(GroupID INTEGER,ID INTEGER,ShowIndex INTEGER);";
constexpr char kOldRows[] = "select ID,ShowIndex from _CombInstrumentList_old_20220127;";
constexpr char kCreateGroups[] =
    "CREATE TABLE ARINSTRUMENTGROUP(ID INTEGER PRIMARY KEY,GROUPNAME NVARCHAR(256),KEYCODE INTEGER);";

struct Rebuild : testing_db::RecordingDatabases {
    // Refers to the `main` connection of this same object, so failures and rows set through it
    // apply to the run.
    RecordingDb& db = main;
    // Returns only what the run printed; the statements sent are read from `log` afterwards.
    std::string Run() {
        return testing_db::Printed([this] { upgrade::RebuildCombinationList(databases); });
    }
};

// Each row read as ID and ShowIndex is written back with group 0 in front: the row 7, 0 becomes
// values(0,7,0). The IDs 7, 9, 4 are in no sorted order, so a copy sorted by ID would not pass.
TEST(RebuildCombinationListTest, CopiesTheRowsIntoGroupZeroInReadOrder) {
    // A copy that fails in the middle is passed over without a report or a
    // rollback; the rows after it are still copied and committed.
    for (const bool middleFails : {false, true}) {
        Rebuild run;
        run.db.Rows(kOldRows, {{int64_t{7}, int64_t{0}}, {int64_t{9}, int64_t{1}}, {int64_t{4}, int64_t{2}}});
        if (middleFails) run.db.Fail("insert into CombInstrumentList values(0,9,1);");
        EXPECT_EQ(run.Run(), "") << middleFails;
        EXPECT_EQ(run.log.Statements(), (Statements{
                      kRename, kCreate, kOldRows, "Begin Transaction;",
                      "insert into CombInstrumentList values(0,7,0);",
                      "insert into CombInstrumentList values(0,9,1);",
                      "insert into CombInstrumentList values(0,4,2);",
                      "Commit Transaction;", kCreateGroups,
                      Gbk("insert into ARINSTRUMENTGROUP values(0,'默认',0);"),
                  })) << middleFails;
    }
}

TEST(RebuildCombinationListTest, WithoutTheListTheGroupsAreStillCreated) {
    Rebuild run;
    run.db.Fail(kRename);
    // Without the old rows there is no begin and no commit either, and the refused select prints
    // nothing. Of the two failures only that of the rename is reported.
    run.db.Fail(kOldRows);
    EXPECT_EQ(run.Run(), std::string("\n Execute sql fail: [") + kRename + "]");
    // The new table is created although the rename failed.
    EXPECT_EQ(run.log.Statements(), (Statements{kRename, kCreate, kOldRows, kCreateGroups,
                                                Gbk("insert into ARINSTRUMENTGROUP values(0,'默认',0);")}));
}

TEST(RebuildCombinationListTest, FixedStatementsAfterTheRenameReportWithTheSecondFormat) {
    Rebuild run;
    run.db.FailEverything();
    // The two formats differ only in "sql" and "Sql". The select is refused here too but has no
    // report among the expected ones.
    EXPECT_EQ(run.Run(), std::string("\n Execute sql fail: [") + kRename + "]" + "\n Execute Sql fail: [" + kCreate +
                             "]" + "\n Execute Sql fail: [" + kCreateGroups + "]" + "\n Execute Sql fail: [" +
                             Gbk("insert into ARINSTRUMENTGROUP values(0,'默认',0);") + "]");
}

}  // namespace
