// What the last stretch of the main chain leaves in the main database after
// whole runs of the tool: rebuilt tables, new lists and panes, table layouts,
// the combinations' own settings and slips, the grouped combination list, and
// the instruction column taken out of list 128 again.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query, written with UTF-8 literals in both query and rows;
// compared as GBK bytes, shown as UTF-8 when they differ.
void ExpectRows(const fs::path& file, const std::string& query, const Rows& expected) {
    const int columns = expected.empty() ? 1 : static_cast<int>(expected[0].size());
    std::vector<TextRow> gbk;
    for (const auto& row : expected) {
        TextRow gbkRow;
        for (const std::string& value : row) gbkRow.push_back(Gbk(value));
        gbk.push_back(gbkRow);
    }
    const std::vector<TextRow> stored = QueryRows(file, Gbk(query), columns);
    std::string shown;
    for (const TextRow& row : stored) {
        for (const auto& value : row) shown += (value ? Utf8(*value) : "NULL") + "|";
        shown += "\n";
    }
    EXPECT_EQ(stored, gbk) << query << "\nstored:\n" << shown;
}

// The client fills `arset` between versions 116 and 145. The sample gets the
// table as those versions left it, so that step 145 has settings to carry
// over: two combinations (one name and formula with a single quote) and two
// legs, whose slips enter their combinations' sums.
const char* const kSettingsBeforeStep145[] = {
    "create table arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument varchar(50),"
    "secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg integer,reorder integer,slip double,"
    "useslip integer,aboveslipmod integer default 0,ensureaddtick integer default 0,"
    "SendOrderType integer default 0);",
    "insert into arset values(1,'螺纹跨期','A-2*B','rb1810','rb1901','1:1',4,0,0,8.5,0,1,2,3);",
    "insert into arset values(2,'豆粕''豆油','A-''B''','m1809','y1809','1:2',5,1,1,1.0,1,2,1,1);",
    "insert into arset values(3,'螺纹钢1810','A','','','',1,0,1,1.5,1,0,0,0);",
    // Seven decimals, carried whole into the combination.
    "insert into arset values(4,'豆油1809','A-B','','','',3,0,1,0.1111116,1,0,0,0);",
};

class UpgradeFrom30 : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDirectory>();
        BuildSampleDatabases(dir_->path());
        for (const char* statement : kSettingsBeforeStep145) {
            ASSERT_EQ(ExecuteOn(Main(), Gbk(statement)), 0) << statement;
        }
        const ToolRun run = RunTool(dir_->path());
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static fs::path Main() { return *dir_ / "vemradb.dat"; }

    static std::unique_ptr<ScratchDirectory> dir_;
};

std::unique_ptr<ScratchDirectory> UpgradeFrom30::dir_;

TEST_F(UpgradeFrom30, StoresVersion201) { ExpectRows(Main(), "select dbversion from verinfo;", {{"201"}}); }

// Each rebuilt table holds the rows of the sample, and so does the old table
// kept under its dated name.
TEST_F(UpgradeFrom30, RebuiltTablesKeepEveryRow) {
    struct Rebuilt {
        const char* table;
        const char* oldTable;
        Rows rows;
    };
    const Rebuilt cases[] = {
        {"BatchOrderDefaultData", "_BatchOrderDefaultData_old_20210531", {{"1", "0.5", "0", "1.5"}}},
        {"BatchOrderGroupDetail",
         "_BatchOrderGroupDetail_old_20210531",
         {{"1", "9999", "80012345", "1", "0.25", "0", "2.75", "0"},
          {"1", "8888", "80012346", "0", "1.25", "1", "0.75", "1"}}},
        {"INSTRUMENTGROUP", "_INSTRUMENTGROUP_old_20220221", {{"1", "黑色", "112"}, {"2", "股指", "113"}}},
    };
    for (const Rebuilt& rebuilt : cases) {
        for (const char* table : {rebuilt.table, rebuilt.oldTable}) {
            SCOPED_TRACE(table);
            ExpectRows(Main(), std::string("select * from ") + table + " order by rowid;", rebuilt.rows);
        }
    }
}

// The combination list gains a leading group column; every entry lands in
// the default group 0 in its old place, and the old table stays.
TEST_F(UpgradeFrom30, CombinationListRegroupedWithEveryEntry) {
    ExpectRows(Main(), "select * from CombInstrumentList order by rowid;",
               {{"0", "20", "0"}, {"0", "10", "1"}, {"0", "30", "2"}});
    ExpectRows(Main(), "select * from _CombInstrumentList_old_20220127 order by rowid;",
               {{"20", "0"}, {"10", "1"}, {"30", "2"}});
    ExpectRows(Main(), "select * from ARINSTRUMENTGROUP;", {{"0", "默认", "0"}});
}

// Each new list has its row in LISTS and its columns at positions 0 up to
// one less than their number, each position once.
TEST_F(UpgradeFrom30, NewListsHoldTheirColumns) {
    struct List {
        const char* id;
        const char* name;
        const char* columns;
        const char* lastPosition;
    };
    const List lists[] = {
        {"142", "分组委托", "10", "9"},      {"143", "分组条件单", "14", "13"},
        {"144", "分组预埋单", "14", "13"},   {"145", "分组止盈止损单", "16", "15"},
        {"146", "网格策略", "16", "15"},     {"147", "网格下单信息", "23", "22"},
        {"151", "算法列表", "24", "23"},     {"152", "全部算法", "13", "12"},
        {"153", "累仓策略", "28", "27"},     {"154", "指令审批", "22", "21"},
        {"155", "审批明细", "8", "7"},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.id);
        ExpectRows(Main(),
                   std::string("select l.NAME,count(c.ID),count(distinct c.IDX),min(c.IDX),max(c.IDX) from LISTS l "
                               "left join listcolumns c on c.LISTID=l.ID where l.ID=") +
                       list.id + " group by l.ID;",
                   {{list.name, list.columns, list.columns, "0", list.lastPosition}});
    }
    ExpectRows(Main(), "select ID,NAME from panesconfig where ID between 32 and 38 order by ID;",
               {{"32", "篮子行情"},
                {"33", "篮子下单信息"},
                {"34", "网格策略"},
                {"35", "网格下单信息"},
                {"36", "算法列表"},
                {"37", "指令审批"},
                {"38", "审批明细"}});
}

// Columns placed in several lists stand once in each of them and in no other
// list. The instruction number added to list 128 is taken out again; "MAC"
// is the last column of the approval details.
TEST_F(UpgradeFrom30, SharedColumnsStandOnceInTheirLists) {
    struct Placed {
        const char* name;
        std::vector<std::string> lists;
    };
    const std::vector<std::string> submitters = {"102", "108", "109", "110", "114", "117", "1000"};
    const Placed cases[] = {
        {"账户别名", {"101", "102", "108", "109", "110", "111", "112", "114", "117", "119", "122",
                      "136", "137", "138", "140", "146", "147", "151", "152", "153", "1000"}},
        {"指令编号", {"102", "108", "109", "110", "112", "114", "117", "154", "1000"}},
        {"报单人员账户", submitters},
        {"报单人员名称", submitters},
        {"MAC", {"155"}},
    };
    for (const Placed& placed : cases) {
        SCOPED_TRACE(placed.name);
        Rows rows;
        for (const std::string& list : placed.lists) rows.push_back({list, "1"});
        ExpectRows(Main(),
                   std::string("select LISTID,count(*) from listcolumns where NAME='") + placed.name +
                       "' group by LISTID order by LISTID;",
                   rows);
    }
    ExpectRows(Main(), "select IDX from listcolumns where LISTID=155 and NAME='MAC';", {{"7"}});
}

// The tables created here in their column order, and the columns added to
// older tables after the ones they had ("..." stands for those).
TEST_F(UpgradeFrom30, TablesHaveTheirColumns) {
    struct Layout {
        const char* table;
        std::vector<std::string> columns;
    };
    const Layout layouts[] = {
        {"SingleAccount", {"AccountID", "AnOtherName"}},
        {"SyncRelationship", {"id", "BenchmarkAccount", "SyncAccount"}},
        {"AlgorithmSetData",
         {"TwOrUw", "UpNum", "DownNum", "TWAPtype", "TimeLength", "TimeInterval", "OrderNum", "MarketAddNum",
          "VWAPOrderNum", "VWAPEnsureTick", "VWAPEnsureNum", "CanCleAfterTimeOver", "TWAPOrderType"}},
        {"CloudAccountData", {"ID", "AccountID", "PassWard"}},
        {"CloudServerAddress", {"ID", "IpAddress", "Type", "Ver", "OperationType", "CounterType"}},
        {"GradientSweepSetData",
         {"GSQuantity", "GSGear", "GSIncrement", "GSIsOppositeOverpriced", "GSOppositeOverpriced"}},
        {"BatchOrderDefaultData",
         {"GeneralOrderEffective", "GeneralOrderRate", "CommonOrderEffective", "CommonOrderRate"}},
        {"BatchOrderGroupDetail",
         {"GroupId", "BrokerId", "InvestorId", "GeneralOrderEffective", "GeneralOrderRate", "CommonOrderEffective",
          "CommonOrderRate", "SubIndex"}},
        {"INSTRUMENTGROUP", {"ID", "GROUPNAME", "KEYCODE"}},
        {"CombInstrumentList", {"GroupID", "ID", "ShowIndex"}},
        {"ARINSTRUMENTGROUP", {"ID", "GROUPNAME", "KEYCODE"}},
        {"ArbitrageInstrumentInfo",
         {"...", "fomula", "ticknum", "reorder", "slip", "useslip", "aboveslipmod", "ensureaddtick", "SendOrderType",
          "DeviationType", "StepLength", "CloseType", "MarketNumRatio", "SingleLegMod", "SingleLegModSummary",
          "VisibleType"}},
        {"MultiAccount", {"...", "AnOtherName"}},
        {"BatchOrderGroupList", {"...", "Type"}},
        {"CounterAddress", {"...", "CTPOrderServerAddress"}},
        {"parkedorder",
         {"...", "Status", "FrontID", "SessionID", "IsCancelOrder", "OrderSysID", "tradingday", "IsGrid",
          "PriceType"}},
        {"TriggerOrder",
         {"...", "FrontID", "SessionID", "nSwapOrder", "nCheckInterval", "CompareAttach", "TriggerPriceAttach"}},
        {"LOSSPROFITORDER", {"...", "FrontID", "SessionID", "triggerPriceType", "ExcessRetreatType"}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.table);
        const std::string query = std::string("select name from pragma_table_info('") + layout.table + "') order by cid;";
        std::vector<std::string> stored;
        for (const TextRow& row : QueryRows(Main(), query, 1)) stored.push_back(row[0].value_or("NULL"));
        std::vector<std::string> expected = layout.columns;
        if (expected.front() == "...") {
            expected.erase(expected.begin());
            ASSERT_GE(stored.size(), expected.size());
            stored.erase(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(expected.size()));
        }
        EXPECT_EQ(stored, expected);
    }
}

// The combinations take their settings from arset by name, the send-order
// type from their own default-insert column, and their slip from their legs:
// the sum of each leg's slip (from arset, else the default 2 of system
// setting 58) times its price tick, fractional ticks included. Legs and
// single instruments end with slip 0.
TEST_F(UpgradeFrom30, CombinationsCarryTheirSettingsAndLegSlips) {
    ExpectRows(Main(),
               "select CombInstrumentIdentify,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,"
               "SendOrderType from ArbitrageInstrumentInfo order by CombInstrumentIdentify;",
               {
                   // 1.5 x 5 + 2 x 10
                   {"10", "A-2*B", "4", "0", "27.5", "0", "1", "2", "0"},
                   {"11", "A", "1", "1", "0.0", "1", "0", "0", "0"},
                   // Not in arset: the formula's default, and the tick count
                   // of the first chase batch.
                   {"12", "A-B", "3", "1", "0.0", "1", "0", "0", "0"},
                   // 2 x 0.2 + 0.1111116 x 2.5
                   {"20", "A-'B'", "5", "1", "0.677779", "1", "2", "1", "0"},
                   {"21", "A-B", "3", "1", "0.0", "1", "0", "0", "0"},
                   {"22", "A-B", "3", "1", "0.0", "1", "0", "0", "0"},
                   // 1.5 x 5 + 2 x 10 + 2 x 0.2
                   {"30", "A-B", "3", "1", "27.9", "1", "0", "0", "0"},
               });
}

// A database the client used at version 194 or 195 had list 128 with the
// instruction number, here moved by the user to the fourth place. The run
// takes it out and closes the gap, and adds it nowhere else again.
TEST(UpgradeFrom194Or195, OnlyRemovesTheInstructionColumnOfList128) {
    ScratchDirectory upgraded;
    BuildSampleDatabases(upgraded.path());
    ASSERT_EQ(RunTool(upgraded.path()).exitStatus, 0);

    struct Start {
        const char* storedVersion;
        std::vector<std::string> arguments;
    };
    const Start starts[] = {{"194", {}}, {"201", {"195"}}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.arguments.empty() ? start.storedVersion : start.arguments[0]);
        ScratchDirectory dir;
        for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) fs::copy_file(upgraded / file, dir / file);
        const fs::path main = dir / "vemradb.dat";
        for (const std::string& statement : {
                 std::string("update listcolumns set IDX=IDX+1 where LISTID=128 and IDX>=3;"),
                 std::string("insert into listcolumns values(NULL,128,'指令编号',3289650,6579300,'黑体',20,50,3,1,0,"
                             "400,0);"),
                 "update verinfo set dbversion=" + std::string(start.storedVersion) + ";",
             }) {
            ASSERT_EQ(ExecuteOn(main, Gbk(statement)), 0) << statement;
        }

        ASSERT_EQ(RunTool(dir.path(), start.arguments).exitStatus, 0);

        ExpectRows(main, "select NAME,IDX from listcolumns where LISTID=128 order by IDX;",
                   {{"组名", "0"}, {"合约", "1"}, {"买卖", "2"}, {"开平", "3"}, {"投保", "4"}, {"未成交量", "5"},
                    {"报单价格", "6"}, {"锁定", "7"}});
        ExpectRows(main, "select count(*) from listcolumns where NAME='指令编号';", {{"9"}});
        ExpectRows(main, "select dbversion from verinfo;", {{"201"}});
    }
}

}  // namespace
