// The procedures of steps 145, 175 and 195 on SQLite files through the
// stand-in library: what they leave stored, also when a composed statement is
// refused in the middle of a row loop.
#include <gtest/gtest.h>

#include "chains/common/step.h"
#include "chains/main/procedures.h"
#include "library/vemradb.h"
#include "tests/support/chain_databases.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/sample_databases.h"

namespace {

using testing_db::Gbk;
using testing_db::TextRow;

// A scratch main database, with the tables a test makes.
struct MainDatabase : testing::Test {
    // Declared before `file`, whose initialiser reads it. TearDown closes the connection before
    // the members are destroyed, so the directory outlives the open database.
    testing_db::ScratchDirectory dir;
    std::filesystem::path file = dir / "vemradb.dat";
    DbConnection* db = CreateVemraDB();

    void SetUp() override {
        ASSERT_EQ(db->Open(file.c_str(), kOpenMode, kOpenOrCreate), 0);
    }
    void TearDown() override { db->Close(); }
    void Make(std::initializer_list<const char*> utf8Statements) {
        for (const char* statement : utf8Statements) ASSERT_EQ(db->Execute(Gbk(statement).c_str()), 0) << statement;
    }
    // Runs a procedure, giving what it printed.
    // The main procedures work on the main database alone.
    std::string Run(upgrade::Procedure procedure) {
        return testing_db::Printed([&] { procedure(testing_db::ChainDatabases(*db, *db).databases); });
    }
    std::vector<TextRow> Rows(const char* query, int columns) { return testing_db::QueryRows(file, query, columns); }
};

// Builds an expected row in the form QueryRows gives: values as GBK text, with a null pointer
// standing for SQL NULL. Numbers are compared as text too, so a floating-point sum is "25.0" while
// an integer is "2".
TextRow Texts(std::initializer_list<const char*> utf8) {
    TextRow row;
    for (const char* text : utf8) row.push_back(text ? std::optional<std::string>(Gbk(text)) : std::nullopt);
    return row;
}

using CarryOverCombinationSettingsOnFile = MainDatabase;

// Combination 10 of legs 11 and 12 (the worked example), combination 20 of
// legs with fractional price ticks, and combination 30 that `arset` lacks.
void MakeCombinations(MainDatabase& t) {
    // TradeContract ties each leg to its combination through ParentId; combination 30 has no rows
    // there. The ids in `arset` differ from those in ArbitrageInstrumentInfo, so the two tables
    // match by name only. The formula of IF-IH is stored as A'-B, with a quote that has to be
    // escaped again when a statement is composed from it.
    t.Make({
        "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER  NOT NULL PRIMARY KEY, "
        "InstrumentName VARCHAR(128)  NULL, TradeContractCount INTEGER  NULL, PriceTick FLOAT  NULL, "
        "cmbsource integer default 0, defaultinsert integer default 0);",
        "insert into ArbitrageInstrumentInfo values(10,'IF-IH',2,1,0,1),(11,'IF',1,5,0,0),(12,'IH',1,10,0,0),"
        "(20,'ag-au',2,1,0,2),(21,'ag',1,0.2,0,0),(22,'au',1,0.5,0,0),(30,'cu-al',3,1,0,0);",
        "create table TradeContract(ID integer,ParentId integer);",
        "insert into TradeContract values(11,10),(12,10),(21,20),(22,20);",
        "create table arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument varchar(50),"
        "secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg integer,reorder integer,slip double,"
        "useslip integer,aboveslipmod integer default 0,ensureaddtick integer default 0,"
        "SendOrderType integer default 0);",
        "insert into arset values(1,'IF-IH','A''-B','','','',2,0,0,9.0,0,1,1,5),(2,'IF','A','','','',1,0,1,2.0,1,0,0,0),"
        "(3,'IH','B','','','',1,0,1,1.5,1,0,0,0),(4,'ag','C','','','',1,0,1,3.0,1,0,0,0),"
        "(5,'au','D','','','',1,0,1,1.0,1,0,0,0),(6,'ag-au','2*A-B','','','',1,0,1,0,1,0,0,0);",
        "create table EnsureOrderStrategy(BatchIndex integer,AddTick integer);",
        "insert into EnsureOrderStrategy values(1,3),(2,7);",
        "create table SYSTEMCONFIGS(ID integer primary key,VALUE varchar(20),MEMO varchar(50));",
        "insert into SYSTEMCONFIGS values(58,'2','滑点');",
        "create table panesconfig(ID integer primary key,name varchar(50),a integer,b integer,c integer,d varchar(8));",
    });
}

// The ten columns stand in the order of the expected rows below, and the sort makes the comparison
// independent of the order in which the rows are rewritten.
constexpr char kSettings[] =
    "select CombInstrumentIdentify,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType,"
    "cmbsource from ArbitrageInstrumentInfo order by CombInstrumentIdentify;";

// Follows one complete run: settings copied from `arset` by name, slip replaced by the sum over
// the legs, and the two panes added.
TEST_F(CarryOverCombinationSettingsOnFile, StoresSettingsSlipSumsAndPanes) {
    MakeCombinations(*this);
    EXPECT_EQ(Run(upgrade::CarryOverCombinationSettings), "");
    // Slip is each leg's `arset` slip times its PriceTick, summed: 2.0*5 + 1.5*10 = 25.0 for
    // combination 10, replacing its own 9.0, and 3.0*0.2 + 1.0*0.5 = 1.1 for 20. SendOrderType
    // ends as the row's defaultinsert (1 and 2), not as the 5 that `arset` holds for IF-IH. The 3
    // ticks of combination 30 are the AddTick of BatchIndex 1.
    EXPECT_EQ(Rows(kSettings, 10), (std::vector<TextRow>{
        Texts({"10", "A'-B", "2", "0", "25.0", "0", "1", "1", "1", "1"}),
        Texts({"11", "A", "1", "1", "0.0", "1", "0", "0", "0", "0"}),
        Texts({"12", "B", "1", "1", "0.0", "1", "0", "0", "0", "0"}),
        Texts({"20", "2*A-B", "1", "1", "1.1", "1", "0", "0", "2", "1"}),
        Texts({"21", "C", "1", "1", "0.0", "1", "0", "0", "0", "0"}),
        Texts({"22", "D", "1", "1", "0.0", "1", "0", "0", "0", "0"}),
        // Not in arset: the defaults, the tick count's from EnsureOrderStrategy.
        Texts({"30", "A-B", "3", "1", "0.0", "1", "0", "0", "0", "0"}),
    }));
    // The fixture creates panesconfig empty, so both rows come from the procedure.
    EXPECT_EQ(Rows("select ID,name from panesconfig order by ID;", 2),
              (std::vector<TextRow>{Texts({"32", "篮子行情"}), Texts({"33", "篮子下单信息"})}));
    // No row ends with a slip of 2, so the column default can be seen only in the schema. It
    // equals the VALUE of row 58 in the fixture's SYSTEMCONFIGS.
    EXPECT_EQ(Rows("select dflt_value from pragma_table_info('ArbitrageInstrumentInfo') where name='slip';", 1),
              std::vector<TextRow>{Texts({"2"})});
}

// RAISE(ABORT) undoes only the refused statement, so the loop can go on to the next row. The
// trigger names SendOrderType before the table has that column; the procedure adds it later.
TEST_F(CarryOverCombinationSettingsOnFile, RefusedUpdatesInTheMiddleLeaveTheOtherRowsWritten) {
    MakeCombinations(*this);
    // Combination 11 refuses its settings copy and its send-order type, each
    // in the middle of its row loop.
    Make({"CREATE TRIGGER refuse_11 BEFORE UPDATE OF SendOrderType ON ArbitrageInstrumentInfo "
          "WHEN NEW.CombInstrumentIdentify = 11 BEGIN SELECT RAISE(ABORT, 'refused'); END;"});
    // The refused row updates are not reported: the output is as empty as in a run without the
    // trigger.
    EXPECT_EQ(Run(upgrade::CarryOverCombinationSettings), "");
    // Combination 11 keeps the column defaults A-B and 0 instead of getting formula A, because the
    // refused copy sets all its settings in one statement. Rows 12 and 20 still get theirs.
    EXPECT_EQ(Rows("select CombInstrumentIdentify,fomula,SendOrderType from ArbitrageInstrumentInfo "
                   "where CombInstrumentIdentify in (10,11,12,20) order by 1;", 3),
              (std::vector<TextRow>{Texts({"10", "A'-B", "1"}), Texts({"11", "A-B", "0"}), Texts({"12", "B", "0"}),
                                    Texts({"20", "2*A-B", "2"})}));
}

TEST_F(CarryOverCombinationSettingsOnFile, SumsACopiedSlipWholeAndWritesAWideIdentifierToItsOwnRow) {
    // Combination 4294967306, whose low 32 bits are 10, beside combination 10
    // of leg 11.
    Make({
        "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER  NOT NULL PRIMARY KEY, "
        "InstrumentName VARCHAR(128)  NULL, TradeContractCount INTEGER  NULL, PriceTick FLOAT  NULL, "
        "cmbsource integer default 0, defaultinsert integer default 0);",
        "insert into ArbitrageInstrumentInfo values(10,'a',2,1,0,1),(11,'leg',1,4,0,0),(4294967306,'b',2,1,0,2);",
        "create table TradeContract(ID integer,ParentId integer);",
        "insert into TradeContract values(11,10);",
        "create table arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument varchar(50),"
        "secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg integer,reorder integer,slip double,"
        "useslip integer,aboveslipmod integer default 0,ensureaddtick integer default 0,"
        "SendOrderType integer default 0);",
        "insert into arset values(1,'leg','A','','','',1,0,1,0.1234567,1,0,0,0);",
        "create table panesconfig(ID integer primary key,name varchar(50),a integer,b integer,c integer,d varchar(8));",
    });
    Run(upgrade::CarryOverCombinationSettings);
    // 10's slip is its leg's copied slip times the tick, 0.1234567 x 4 (a
    // rounded copy would give 0.493828), with six decimals as every sum.
    EXPECT_EQ(Rows("select CombInstrumentIdentify,slip,SendOrderType from ArbitrageInstrumentInfo order by 1;", 3),
              (std::vector<TextRow>{Texts({"10", "0.493827", "1"}), Texts({"11", "0.0", "0"}),
                                    Texts({"4294967306", "0.0", "2"})}));
}

using RebuildCombinationListOnFile = MainDatabase;

// The ids 7, 9, 4 are deliberately unsorted: reading the new table by rowid then shows that the
// rows were copied in their old order.
TEST_F(RebuildCombinationListOnFile, CarriesTheRowsIntoGroupZeroAndKeepsTheOldTable) {
    Make({"create table CombInstrumentList(ID integer,ShowIndex integer);",
          "insert into CombInstrumentList values(7,0),(9,1),(4,2);"});
    EXPECT_EQ(Run(upgrade::RebuildCombinationList), "");
    EXPECT_EQ(Rows("select GroupID,ID,ShowIndex from CombInstrumentList order by rowid;", 3),
              (std::vector<TextRow>{Texts({"0", "7", "0"}), Texts({"0", "9", "1"}), Texts({"0", "4", "2"})}));
    // The renamed table keeps its three rows, which is what lets a later run copy from it again.
    EXPECT_EQ(Rows("select count(*) from _CombInstrumentList_old_20220127;", 1), std::vector<TextRow>{Texts({"3"})});
    // The copied rows all carry GroupID 0, so the group table needs this row for them to belong
    // to.
    EXPECT_EQ(Rows("select ID,GROUPNAME,KEYCODE from ARINSTRUMENTGROUP;", 3),
              std::vector<TextRow>{Texts({"0", "默认", "0"})});
}

// The new table starts empty here, so the rows found at the end were copied by this run from the
// renamed table.
TEST_F(RebuildCombinationListOnFile, SecondRunCopiesAgainPastARefusedRow) {
    // As left by an earlier run, with the new table refusing ID 9.
    Make({"create table _CombInstrumentList_old_20220127(ID integer,ShowIndex integer);",
          "insert into _CombInstrumentList_old_20220127 values(7,0),(9,1),(4,2);",
          "CREATE TABLE CombInstrumentList(GroupID INTEGER,ID INTEGER,ShowIndex INTEGER);",
          "CREATE TRIGGER refuse_9 BEFORE INSERT ON CombInstrumentList WHEN NEW.ID = 9 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"});
    // The rename fails because its target exists, and the create because the new table does; the
    // copy runs all the same. The refused insert of ID 9 adds no message. The comparison is exact,
    // down to "sql" in the first message and "Sql" in the second.
    EXPECT_EQ(Run(upgrade::RebuildCombinationList),
              "\n Execute sql fail: [ALTER TABLE CombInstrumentList RENAME TO _CombInstrumentList_old_20220127;]"
              "\n Execute Sql fail: [CREATE TABLE CombInstrumentList(GroupID INTEGER,ID INTEGER,ShowIndex INTEGER);]");
    EXPECT_EQ(Rows("select GroupID,ID,ShowIndex from CombInstrumentList order by rowid;", 3),
              (std::vector<TextRow>{Texts({"0", "7", "0"}), Texts({"0", "4", "2"})}));
}

using RemoveInstructionListColumnOnFile = MainDatabase;

// List 117 holds a column of the same name, which shows that both the delete and the moves are
// limited to list 128.
TEST_F(RemoveInstructionListColumnOnFile, ClosesTheGapAndLeavesOtherListsAlone) {
    Make({"create table listcolumns(ID integer primary key,listid integer,name varchar(50),idx integer);",
          "insert into listcolumns values(NULL,128,'组名',0),(NULL,128,'合约',1),(NULL,128,'指令编号',2),"
          "(NULL,128,'买卖',3),(NULL,128,'开平',4),(NULL,117,'指令编号',35),(NULL,117,'买卖',36);",
          // The move of 开平 is refused; the rest of the walk still lands.
          "CREATE TRIGGER refuse_move BEFORE UPDATE OF idx ON listcolumns WHEN NEW.name = '开平' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"});
    EXPECT_EQ(Run(upgrade::RemoveInstructionListColumn), "");
    // With 指令编号 gone from place 2, 买卖 moves from 3 to 2. 开平 would move from 4 to 3, but the
    // trigger refuses it and it stays at 4, without a message.
    EXPECT_EQ(Rows("select listid,name,idx from listcolumns order by listid,idx;", 3),
              (std::vector<TextRow>{Texts({"117", "指令编号", "35"}), Texts({"117", "买卖", "36"}),
                                    Texts({"128", "组名", "0"}), Texts({"128", "合约", "1"}),
                                    Texts({"128", "买卖", "2"}), Texts({"128", "开平", "4"})}));
}

// Positions are read whole, a real one as GetInt reads it: 5000000000 moves
// to 4999999999, not to the 705032703 of its low 32 bits.
TEST_F(RemoveInstructionListColumnOnFile, MovesPositionsBeyond32BitsWhole) {
    Make({"create table listcolumns(ID integer primary key,listid integer,name varchar(50),idx integer);",
          "insert into listcolumns values(NULL,128,'合约',1),(NULL,128,'指令编号',2),(NULL,128,'买卖',5000000000),"
          "(NULL,128,'开平',9223372036854775807),(NULL,128,'组名',7.5),(NULL,128,'投保',-2147483649);"});
    EXPECT_EQ(Run(upgrade::RemoveInstructionListColumn), "");
    EXPECT_EQ(Rows("select name,idx from listcolumns order by ID;", 2),
              (std::vector<TextRow>{Texts({"合约", "1"}), Texts({"买卖", "4999999999"}),
                                    Texts({"开平", "9223372036854775806"}), Texts({"组名", "6"}),
                                    Texts({"投保", "-2147483649"})}));
}

// The slip setting stored as a real is read as an integer, as before; the
// tick default beyond 32 bits is read whole.
TEST_F(CarryOverCombinationSettingsOnFile, ReadsARealSettingAsAnIntegerAndAWideTickWhole) {
    MakeCombinations(*this);
    Make({"update SYSTEMCONFIGS set VALUE = 2.5 where ID = 58;",
          "update EnsureOrderStrategy set AddTick = 5000000000 where BatchIndex = 1;"});
    Run(upgrade::CarryOverCombinationSettings);
    EXPECT_EQ(Rows("select name,dflt_value from pragma_table_info('ArbitrageInstrumentInfo') "
                   "where name in ('slip','ticknum') order by name;",
                   2),
              (std::vector<TextRow>{Texts({"slip", "2"}), Texts({"ticknum", "5000000000"})}));
}

}  // namespace
