// The arbitrage database's whole upgrade chain, run by the built tool on the
// sample databases: the stored version, and what the chain's procedures leave
// in the arbitrage database from the orders, the grid strategies and the main
// database's combinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;
namespace fs = std::filesystem;
using Rows = std::vector<TextRow>;

const char kMain[] = "vemradb.dat";
const char kArbitrage[] = "VarUruzuvozi.dat";

// GBK rows from UTF-8 texts.
Rows GbkRows(const std::vector<std::vector<std::string>>& utf8) {
    Rows rows;
    for (const auto& cells : utf8) {
        TextRow row;
        for (const std::string& cell : cells) row.push_back(Gbk(cell));
        rows.push_back(row);
    }
    return rows;
}

Rows Stored(const fs::path& file, const std::string& query, int columns) {
    return QueryRows(file, Gbk(query), columns);
}

void Prepare(const fs::path& file, const std::string& statement) {
    ASSERT_EQ(ExecuteOn(file, Gbk(statement)), 0) << statement;
}

// Leg settings the sample's orders carry in their own columns before the
// upgrade, and the two leg records each order must end up with
// (ArID,OrderID,leg,Offset,hedge,direct,investorid,ValidData). Order 8 has
// neither offset nor account and is left as the sample has it.
struct OrderLegs {
    int order;
    std::string settings;
    std::vector<std::vector<std::string>> legs;
};

const std::vector<OrderLegs> kOrderLegs = {
    {1, "Hedge='1',Hedge1='1',investor2='80012346',AutoOffset=0",
     {{"10", "1", "0", "48", "49", "1", "80012345", "20180612"},
      {"10", "1", "1", "48", "49", "-1", "80012346", "20180612"}}},
    // An automatic offset is recorded as '7', whatever the offset text says.
    {2, "Hedge='3',Hedge1='1',investor2='li''si',AutoOffset=1",
     {{"10", "2", "0", "55", "51", "1", "80012345", "20180612"},
      {"10", "2", "1", "55", "49", "-1", "li'si", "20180612"}}},
    {3, "Hedge='1',Hedge1='3',investor2='80012345',AutoOffset=2",
     {{"20", "3", "0", "51", "49", "1", "80012346", "20180612"},
      {"20", "3", "1", "51", "51", "-1", "80012345", "20180612"}}},
    {4, "Hedge='3',Hedge1='3',investor2='80012346',AutoOffset=-1",
     {{"20", "4", "0", "48", "51", "1", "zhang'san", "20180613"},
      {"20", "4", "1", "48", "51", "-1", "80012346", "20180613"}}},
    // Three legs or one: two records all the same.
    {5, "Hedge='1',Hedge1='1',investor2='80012345',AutoOffset=1",
     {{"30", "5", "0", "55", "49", "1", "80012345", "20180613"},
      {"30", "5", "1", "55", "49", "-1", "80012345", "20180613"}}},
    {6, "Hedge='',Hedge1='1',investor2='80012346',AutoOffset=0",
     {{"30", "6", "0", "48", "0", "1", "80012346", "20180613"},
      {"30", "6", "1", "48", "49", "-1", "80012346", "20180613"}}},
    {7, "Hedge='1',Hedge1='',investor2='80012347',AutoOffset=0",
     {{"10", "7", "0", "0", "49", "1", "80012345", "20180613"},
      {"10", "7", "1", "0", "0", "-1", "80012347", "20180613"}}},
    {9, "Hedge='1',Hedge1='1',investor2='80012345',AutoOffset=0",
     {{"99", "9", "0", "49", "49", "1", "80012345", "20180614"},
      {"99", "9", "1", "49", "49", "-1", "80012345", "20180614"}}},
};

// The sample databases upgraded once. Their orders are given the columns of
// their leg settings beforehand, with the upgrade's defaults, so the main and
// the arbitrage chain report those columns as already there.
struct UpgradedSamples {
    UpgradedSamples() {
        BuildSampleDatabases(dir.path());
        for (const char* column : {"Hedge varchar(10) default '1'", "Hedge1 varchar(10) default '1'",
                                   "investor2 varchar(20) default '-'", "AutoOffset integer default 0"}) {
            Prepare(dir / kArbitrage, std::string("alter table ArOrder add ") + column + ";");
        }
        for (const OrderLegs& order : kOrderLegs) {
            Prepare(dir / kArbitrage,
                    "update ArOrder set " + order.settings + " where id=" + std::to_string(order.order) + ";");
        }
        run = RunTool(dir.path());
    }
    ScratchDirectory dir;
    ToolRun run;
};

const UpgradedSamples& Samples() {
    static const UpgradedSamples samples;
    return samples;
}

const ToolRun& SecondRun() {
    static const ToolRun run = RunTool(Samples().dir.path());
    return run;
}

TEST(ArbitrageUpgradeTest, VersionIsStoredAndASecondRunSendsNoArbitrageStep) {
    const fs::path arbitrage = Samples().dir / kArbitrage;
    EXPECT_EQ(Samples().run.exitStatus, 0) << Samples().run.errors;
    EXPECT_EQ(Stored(arbitrage, "select idx,ver from verInfo;", 2), GbkRows({{"0", "44"}}));

    // Every arbitrage step sent again would be reported, its tables and
    // columns being there already.
    EXPECT_EQ(SecondRun().output, Gbk("dbversion: 201, product version: 期货套利客户端 3.0.2"
                                      "软件正在操作,请勿关闭!\nExecute Finished!"))
        << Utf8(SecondRun().output);
    EXPECT_EQ(Stored(arbitrage, "select idx,ver from verInfo;", 2), GbkRows({{"0", "44"}}));
}

TEST(ArbitrageUpgradeTest, EveryOrderHasTheRecordsOfItsTwoLegs) {
    const fs::path arbitrage = Samples().dir / kArbitrage;
    for (const OrderLegs& order : kOrderLegs) {
        SCOPED_TRACE("order " + std::to_string(order.order));
        EXPECT_EQ(Stored(arbitrage,
                         "select ArID,OrderID,leg,Offset,hedge,direct,investorid,ValidData from ArOrderLegInfo "
                         "where OrderID=" + std::to_string(order.order) + " order by leg;",
                         8),
                  GbkRows(order.legs));
    }
    EXPECT_EQ(Stored(arbitrage, "select leg,hedge,direct,ValidData from ArOrderLegInfo where OrderID=8 order by leg;",
                     4),
              GbkRows({{"0", "49", "1", "20180614"}, {"1", "49", "-1", "20180614"}}));
}

TEST(ArbitrageUpgradeTest, EachStatusTextBecomesItsCode) {
    // Only whole texts count: a trailing blank, another text or none give 53.
    EXPECT_EQ(Stored(Samples().dir / kArbitrage,
                     "select id,OrderStatusMsg,OrderStatus from ArOrder where id<>9 order by id;", 3),
              GbkRows({{"1", "全部触发", "48"},
                       {"2", "已排队", "51"},
                       {"3", "非交易时间", "51"},
                       {"4", "待审核", "110"},
                       {"5", "部分触发", "49"},
                       {"6", "全部触发 ", "53"},
                       {"7", "已撤单", "53"},
                       {"8", "", "53"}}));
}

TEST(ArbitrageUpgradeTest, CombinationsAndTheirLegsAreCopiedFromTheMainDatabase) {
    const struct {
        const char* query;
        int columns;
        size_t rows;
    } tables[] = {
        {"select CombInstrumentIdentify,InstrumentID,InstrumentName,ExchangeID,ProductID,InstrumentType,"
         "TradeContractCount,QuoteContractCount,PriceTick,PriceFormat,nVolumeMultiple,IsDeleted,MainLeg,cmbsource,"
         "defaultinsert,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType,DeviationType,"
         "StepLength,CloseType,MarketNumRatio,SingleLegMod,SingleLegModSummary,VisibleType "
         "from ArbitrageInstrumentInfo order by CombInstrumentIdentify;",
         30, 7},
        {"select ID,ParentId,LegIndex,Rate,Direct,Priority,ordertype,pricetype,offset,hedge,tick from TradeContract "
         "order by ParentId,LegIndex;",
         11, 7},
        {"select ID,ParentId,LegIndex,Rate,Direct from QuoteContract order by ParentId,LegIndex;", 5, 4},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.query);
        const Rows main = Stored(Samples().dir / kMain, table.query, table.columns);
        EXPECT_EQ(main.size(), table.rows);
        EXPECT_EQ(Stored(Samples().dir / kArbitrage, table.query, table.columns), main);
    }
}

// Settings of a combination in the main database and what its orders get.
struct HandedDown {
    int combination;
    int defaultInsert, sendOrderType, source;  // of the combination
    int instrumentType, orderSource;           // written to its orders
};

const std::vector<HandedDown> kHandedDown = {
    {10, 1, 2, 1, 1, 0},  // a default-insert combination, whatever it sends
    {20, 0, 0, 1, 0, 1},
    {30, 0, 1, 1, 3, 1},
    {11, 5, 2, 1, 6, 1},
    {12, 0, 3, 0, 7, 0},
    {21, 0, 4, 1, 8, 1},
    {22, 2, 9, 1, 2, 1},  // another send type: the default-insert value
};

// Trade leg settings (pricetype, tick, ordertype, Rate) and the leg record
// they must reach.
struct LegSettings {
    int combination, leg;
    int priceType, tick, orderType;
    const char* rate;  // stored, and carried whole
};

const std::vector<LegSettings> kLegSettings = {
    {10, 0, 1, 2, 3, "1.0"},  {10, 1, 2, 3, 1, "0.5"},
    {20, 0, 3, 1, 2, "2.0"},  {20, 1, 0, 4, 0, "0.3333333"},
    {30, 0, 4, 0, 1, "1.5"},  {30, 1, 0, 0, 0, "1.0"},
};

// The version-28 sample beside the main sample's database as the first run
// left it, whose combinations and trade legs were given settings of their
// own since. Orders 4 to 7 are added for combinations that the sample's
// orders do not trade, order 8 and a leg record of it for no combination.
struct Version28Upgrade {
    Version28Upgrade() {
        fs::copy_file(Samples().dir / kMain, dir / kMain);
        for (const HandedDown& c : kHandedDown) {
            Prepare(dir / kMain, "update ArbitrageInstrumentInfo set defaultinsert=" + std::to_string(c.defaultInsert) +
                                     ",SendOrderType=" + std::to_string(c.sendOrderType) +
                                     ",cmbsource=" + std::to_string(c.source) +
                                     ",MainLeg=1,reorder=2,slip=0.1234564,useslip=3,aboveslipmod=4,ensureaddtick=5,"
                                     "fomula='A-B*''2''' where CombInstrumentIdentify=" +
                                     std::to_string(c.combination) + ";");
        }
        for (const LegSettings& l : kLegSettings) {
            Prepare(dir / kMain, "update TradeContract set pricetype=" + std::to_string(l.priceType) +
                                     ",tick=" + std::to_string(l.tick) + ",ordertype=" + std::to_string(l.orderType) +
                                     ",Rate=" + l.rate + " where ParentId=" + std::to_string(l.combination) +
                                     " and LegIndex=" + std::to_string(l.leg) + ";");
        }
        BuildDatabase(dir / kArbitrage, "arbitrage_v28");
        for (const char* order : {"(11,4)", "(12,5)", "(21,6)", "(22,7)", "(99,8)"}) {
            Prepare(dir / kArbitrage, std::string("insert into ArOrder(ArId,id) values") + order + ";");
        }
        Prepare(dir / kArbitrage, "insert into ArOrderLegInfo(ArID,OrderID,leg) values(99,8,0);");
        run = RunTool(dir.path());
    }
    ScratchDirectory dir;
    ToolRun run;
};

const Version28Upgrade& Version28() {
    static const Version28Upgrade upgrade;
    return upgrade;
}

TEST(ArbitrageUpgradeTest, GridStrategiesKeepOneOrderPerInstrument) {
    const fs::path arbitrage = Version28().dir / kArbitrage;
    EXPECT_EQ(Version28().run.exitStatus, 0) << Version28().run.errors;
    EXPECT_EQ(Stored(arbitrage, "select ver from verInfo where idx=0;", 1), GbkRows({{"44"}}));
    EXPECT_EQ(Stored(arbitrage, "select name from pragma_table_info('GridStrategyOrder') order by cid;", 1),
              GbkRows({{"StrategyOrderId"}, {"CircleNum"}, {"BuyVolue"}, {"SellVolue"}, {"LossVolue"}, {"Offset"},
                       {"PriceType"}, {"Instrument"}, {"ArSetName"}, {"bContinuous"}, {"TriggerType"}, {"nMaxNum"},
                       {"bOpen"}, {"bLossClosePos"}, {"bBeforeClose"}, {"bParker"}}));

    // Which of an instrument's old orders is kept is the database engine's
    // choice; the kept one is copied whole, nMaxNum and the new flags zero.
    const struct {
        const char* instrument;
        std::vector<int> oldOrders;
    } instruments[] = {{"IF2012", {6}}, {"m1809", {2, 5}}, {"rb1810", {1, 3, 4}}};
    const Rows kept =
        Stored(arbitrage, "select StrategyOrderId,Instrument from GridStrategyOrder order by Instrument;", 2);
    ASSERT_EQ(kept.size(), std::size(instruments));
    const std::string copied = "StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,"
                               "ArSetName,bContinuous,TriggerType";
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(instruments[i].instrument);
        EXPECT_EQ(kept[i][1], Gbk(instruments[i].instrument));
        const int id = std::stoi(*kept[i][0]);
        EXPECT_NE(std::find(instruments[i].oldOrders.begin(), instruments[i].oldOrders.end(), id),
                  instruments[i].oldOrders.end());
        const std::string where = " where StrategyOrderId=" + std::to_string(id) + ";";
        EXPECT_EQ(Stored(arbitrage, "select " + copied + " from GridStrategyOrder" + where, 11),
                  Stored(arbitrage, "select " + copied + " from _GridStrategyOrder_old_202101229" + where, 11));
        EXPECT_EQ(Stored(arbitrage, "select nMaxNum,bOpen,bLossClosePos,bBeforeClose,bParker from GridStrategyOrder" +
                                        where, 5),
                  GbkRows({{"0", "0", "0", "0", "0"}}));
    }
}

TEST(ArbitrageUpgradeTest, OrdersTakeTheSettingsOfTheirCombination) {
    const std::string query = "select SendOrderType,InstrumentType,cmbsource,MainLeg,reorder,slip,useslip,"
                              "aboveslipmod,ensureaddtick,fomula from ArOrder where ArId=";
    for (const HandedDown& c : kHandedDown) {
        SCOPED_TRACE("combination " + std::to_string(c.combination));
        // The slip is handed down whole, seven decimals and all.
        EXPECT_EQ(Stored(Version28().dir / kArbitrage, query + std::to_string(c.combination) + ";", 10),
                  GbkRows({{std::to_string(c.sendOrderType), std::to_string(c.instrumentType),
                            std::to_string(c.orderSource), "1", "2", "0.1234564", "3", "4", "5", "A-B*'2'"}}));
    }
    EXPECT_EQ(Stored(Version28().dir / kArbitrage, query + "99;", 10),
              GbkRows({{"0", "0", "0", "0", "0", "0.0", "0", "0", "0", ""}}));
}

TEST(ArbitrageUpgradeTest, LegRecordsTakeTheSettingsOfTheirTradeLeg) {
    const std::string query = "select PriceType,ContractTick,OrderType,Rate from ArOrderLegInfo where ArID=";
    for (const LegSettings& l : kLegSettings) {
        SCOPED_TRACE("combination " + std::to_string(l.combination) + " leg " + std::to_string(l.leg));
        EXPECT_EQ(Stored(Version28().dir / kArbitrage,
                         query + std::to_string(l.combination) + " and leg=" + std::to_string(l.leg) + ";", 4),
                  GbkRows({{std::to_string(l.priceType), std::to_string(l.tick), std::to_string(l.orderType),
                            l.rate}}));
    }
    // A record of no trade leg keeps the defaults and no rate.
    EXPECT_EQ(Stored(Version28().dir / kArbitrage, query + "99;", 4), (Rows{{"0", "0", "0", std::nullopt}}));
}

// An arbitrage database without a version table that already has its
// position table: the table cannot be created again, so the chain runs on to
// its end but the version stays 0 for the next run to start from.
TEST(ArbitrageUpgradeTest, PositionTableAlreadyThereLeavesTheVersionUnstored) {
    ScratchDirectory dir;
    BuildSampleDatabases(dir.path());
    Prepare(dir / kArbitrage, "create table arpos(objid integer,instrument1 varchar(30),instrument2 varchar(30));");

    const ToolRun run = RunTool(dir.path());

    EXPECT_EQ(run.exitStatus, 12) << run.errors;
    EXPECT_NE(run.errors.find("VarUruzuvozi.dat differs from what the release expects:\n  it holds version 0, not 44\n"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.output.find(Gbk("ExeSql fail. [create table arpos(")), std::string::npos) << Utf8(run.output);
    EXPECT_EQ(Stored(dir / kArbitrage, "select idx,ver from verInfo;", 2), GbkRows({{"0", "0"}}));
    // The last step's columns are there.
    EXPECT_EQ(Stored(dir / kArbitrage,
                     "select name from pragma_table_info('AlgorithmOrder') where name like 'Initial%' order by cid;",
                     1),
              GbkRows({{"InitialTime"}, {"InitialOrderNum"}}));
}

}  // namespace
