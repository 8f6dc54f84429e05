// Full runs of the built tool on the sample databases: the exact console
// output, and what the upgrade left in both databases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;

const char kMain[] = "vemradb.dat";
const char kArbitrage[] = "VarUruzuvozi.dat";

// A query on one of the two files and the rows it must give, in UTF-8.
struct StoredResult {
    const char* file;
    const char* query;
    std::vector<std::vector<std::string>> rows;
};

void ExpectStored(const ScratchDirectory& dir, const std::vector<StoredResult>& results) {
    for (const StoredResult& result : results) {
        SCOPED_TRACE(std::string(result.file) + ": " + result.query);
        const int columns = result.rows.empty() ? 1 : static_cast<int>(result.rows[0].size());
        std::vector<TextRow> expected;
        for (const auto& row : result.rows) {
            TextRow gbkRow;
            for (const std::string& value : row) gbkRow.push_back(Gbk(value));
            expected.push_back(gbkRow);
        }
        EXPECT_EQ(QueryRows(dir / result.file, Gbk(result.query), columns), expected);
    }
}

// The failures a run from these samples reports are all the upgrade's own:
// step 40 adds the arbitrage orders' Hedge column a second time, step 125
// inserts a second row 0 into BigUnilateralTime, and arbitrage step 12
// repeats the two columns of step 11.
TEST(MainUpgradeTest, FullRunFromTheSamples) {
    ScratchDirectory dir;
    BuildSampleDatabases(dir.path());

    const ToolRun run = RunTool(dir.path());

    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, Gbk("dbversion: 30, product version: 期货套利客户端 3.0.2"
                              "软件正在操作,请勿关闭!\n"
                              "\n Execute Sql fail: [ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';]"
                              "Execute Sql fail -[insert into BigUnilateralTime values(0,'INE',5,0);].\n"
                              "Execute Finished!"
                              "\n Execute Sql fail: [alter table ArOrder add trigertype integer default -1;]"
                              "\n Execute Sql fail: [alter table ArOrder add trigerpricetype integer default -1;]"))
        << Utf8(run.output);
    ExpectStored(dir, {
        {kMain, "select dbversion from verinfo;", {{"201"}}},
        // The two trigger columns take the place of "委托价格"; it and the
        // columns behind it move two places on.
        {kMain, "select name,idx from listcolumns where listid=117 and idx between 4 and 8 order by idx;",
         {{"开平方向", "4"}, {"触发类型", "5"}, {"触发条件", "6"}, {"委托价格", "7"}, {"委托状态", "8"}}},
        {kMain, "select name from listcolumns where listid=128 order by idx;",
         {{"组名"}, {"合约"}, {"买卖"}, {"开平"}, {"投保"}, {"未成交量"}, {"报单价格"}, {"锁定"}}},
        {kMain, "select count(*) from listcolumns where name='资金账号';", {{"0"}}},
        // A combination's slip is the sum of its legs' slip (the default 2)
        // times their price ticks; the legs themselves get 0.
        {kMain, "select CombInstrumentIdentify,InstrumentName,ticknum,slip,cmbsource from ArbitrageInstrumentInfo "
                "order by CombInstrumentIdentify;",
         {{"10", "螺纹跨期", "3", "30.0", "1"},
          {"11", "螺纹钢1810", "3", "0.0", "0"},
          {"12", "螺纹钢1901", "3", "0.0", "0"},
          {"20", "豆粕'豆油", "3", "5.4", "1"},
          {"21", "豆粕1809", "3", "0.0", "0"},
          {"22", "豆油1809", "3", "0.0", "0"},
          {"30", "三腿组合", "3", "30.4", "0"}}},
        {kMain, "select GroupID,ID,ShowIndex from CombInstrumentList;", {{"0", "20", "0"}, {"0", "10", "1"}, {"0", "30", "2"}}},
        // Each rebuilt table holds its old rows unchanged.
        {kMain, "select count(*) from INSTRUMENT natural join _INSTRUMENT_old_20210222;", {{"3"}}},
        {kMain, "select count(*) from INSTRUMENTMARGIN natural join _INSTRUMENTMARGIN_old_20210222;", {{"2"}}},
        {kMain, "select count(*) from INSTRUMENTCOMMISSION natural join _INSTRUMENTCOMMISSION_old_20210222;", {{"2"}}},
        {kMain, "select count(*) from INSTRUMENTLIST natural join _INSTRUMENTLIST_old_20210222;", {{"3"}}},
        {kMain, "select count(*) from INSTRUMENTPRORITY natural join _INSTRUMENTPRORITY_old_20210222;", {{"2"}}},
        {kMain, "select count(*) from PARKEDORDER natural join _PARKEDORDER_old_20210222;", {{"2"}}},
        // strValidDate has no default and stays NULL, so TriggerOrder is
        // compared on the columns it had before the upgrade.
        {kMain, "select count(*) from TriggerOrder join _TriggerOrder_old_20210222 using(ID,status,ValidDate,"
                "INSTRUMENTNAMEID,DIRECTION,OpenFlag,TriggerPriceTYPE,Compare,TriggerPrice,ExecPriceType,addtick,"
                "execprice,VOLUME,accountid);",
         {{"2"}}},
        {kMain, "select count(*) from lossprofitorder natural join _lossprofitorder_old_20210222;", {{"2"}}},
        {kMain, "select count(*) from BatchOrderDefaultData natural join _BatchOrderDefaultData_old_20210531;", {{"1"}}},
        {kMain, "select count(*) from BatchOrderGroupDetail natural join _BatchOrderGroupDetail_old_20210531;", {{"2"}}},
        {kMain, "select count(*) from INSTRUMENTGROUP natural join _INSTRUMENTGROUP_old_20220221;", {{"2"}}},
        {kArbitrage, "select ver from verInfo where idx=0;", {{"44"}}},
        {kArbitrage, "select id,OrderStatus from ArOrder where id<=8 order by id;",
         {{"1", "48"}, {"2", "51"}, {"3", "51"}, {"4", "110"}, {"5", "49"}, {"6", "53"}, {"7", "53"}, {"8", "53"}}},
        {kArbitrage, "select ArID,OrderID,leg,Offset,hedge,direct,investorid,ValidData from ArOrderLegInfo "
                     "where OrderID in (3,4,7) order by OrderID,leg;",
         {{"20", "3", "0", "51", "49", "1", "80012346", "20180612"},
          {"20", "3", "1", "51", "49", "-1", "-", "20180612"},
          {"20", "4", "0", "48", "49", "1", "zhang'san", "20180613"},
          {"20", "4", "1", "48", "49", "-1", "-", "20180613"},
          {"10", "7", "0", "0", "49", "1", "80012345", "20180613"},
          {"10", "7", "1", "0", "49", "-1", "-", "20180613"}}},
        {kArbitrage, "select CombInstrumentIdentify,InstrumentName,PriceTick,slip from ArbitrageInstrumentInfo "
                     "where CombInstrumentIdentify in (10,20) order by CombInstrumentIdentify;",
         {{"10", "螺纹跨期", "1.0", "30.0"}, {"20", "豆粕'豆油", "0.2", "5.4"}}},
        {kArbitrage, "select count(*) from TradeContract;", {{"7"}}},
        {kArbitrage, "select id,cmbsource,slip,fomula from ArOrder where id in (1,5) order by id;",
         {{"1", "1", "30.0", "A-B"}, {"5", "0", "30.4", "A-B"}}},
        {kArbitrage, "select ArID,leg,Rate from ArOrderLegInfo where OrderID=3 order by leg;",
         {{"20", "0", "1.0"}, {"20", "1", "0.5"}}},
    });
}

// From arbitrage version 28 only steps 28 on run there; the main chain's
// Hedge and Hedge1 columns are already in place, so steps 32, 33 and 40
// report them.
TEST(MainUpgradeTest, ArbitrageRunFromVersion28) {
    ScratchDirectory dir;
    BuildDatabase(dir / kMain, "main_v30");
    BuildDatabase(dir / kArbitrage, "arbitrage_v28");

    const ToolRun run = RunTool(dir.path());

    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, Gbk("dbversion: 30, product version: 期货套利客户端 3.0.2"
                              "软件正在操作,请勿关闭!\n"
                              "\n Execute Sql fail: [ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';]"
                              "\n Execute Sql fail: [ALTER TABLE ArOrder ADD Hedge1 VARCHAR(10) Default '1';]"
                              "\n Execute Sql fail: [ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';]"
                              "Execute Sql fail -[insert into BigUnilateralTime values(0,'INE',5,0);].\n"
                              "Execute Finished!"))
        << Utf8(run.output);
    ExpectStored(dir, {
        {kArbitrage, "select ver from verInfo where idx=0;", {{"44"}}},
        // One strategy per instrument, each the copy of one of its old rows.
        {kArbitrage, "select Instrument,count(*) from GridStrategyOrder group by Instrument order by Instrument;",
         {{"IF2012", "1"}, {"m1809", "1"}, {"rb1810", "1"}}},
        {kArbitrage, "select count(*) from GridStrategyOrder join _GridStrategyOrder_old_202101229 "
                     "using(StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,"
                     "ArSetName,bContinuous,TriggerType) "
                     "where GridStrategyOrder.nMaxNum=0 and bOpen=0 and bLossClosePos=0 and bBeforeClose=0 and bParker=0;",
         {{"3"}}},
        {kArbitrage, "select count(*) from _GridStrategyOrderInfo_old_202101229;", {{"3"}}},
        {kArbitrage, "select count(*) from GridStrategyOrderInfo;", {{"0"}}},
        {kArbitrage, "select count(*) from GridStrategyOrderDetail;", {{"0"}}},
        {kArbitrage, "select count(*) from GridStrategyTradeDetail;", {{"0"}}},
        {kArbitrage, "select ArID,leg,PriceType,ContractTick,OrderType,Rate from ArOrderLegInfo where OrderID=2 order by leg;",
         {{"20", "0", "0", "0", "0", "1.0"}, {"20", "1", "0", "0", "0", "0.5"}}},
    });
}

}  // namespace
