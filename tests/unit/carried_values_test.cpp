// Values the procedures copy from stored rows: a double is written so that it
// reads back as itself (in the %f form wherever that already does), a key as
// its whole 64-bit value; computed values keep their six decimals.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/arbitrage/procedures.h"
#include "chains/common/step.h"
#include "chains/main/procedures.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;

constexpr int64_t kWideId = 4294967306;  // its low 32 bits are 10

struct Scripted {
    bool onMain;
    std::string query;
    std::vector<Row> rows;
};

struct Case {
    const char* what;
    upgrade::Procedure procedure;
    std::vector<Scripted> rows;
    std::vector<std::string> sent;
};

TEST(CarriedValuesTest, CopiedDoublesReadBackAsThemselvesAndKeysStayWhole) {
    const std::string combinationSettings =
        "select CombInstrumentIdentify,SendOrderType,MainLeg,reorder,slip,useslip,aboveslipmod,ensureaddtick,"
        "cmbsource,defaultinsert,fomula from ArbitrageInstrumentInfo;";
    const Case cases[] = {
        {"trade and quote leg rates",
         upgrade::TransferCombinationDefinitions,
         {{true, "select * from TradeContract;",
           {{int64_t{1}, int64_t{5}, int64_t{1}, 0.333333333333, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0},
             int64_t{0}, int64_t{49}, int64_t{0}},
            {int64_t{2}, int64_t{5}, int64_t{2}, 1.5, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0},
             int64_t{49}, int64_t{0}}}},
          {true, "select * from QuoteContract;", {{int64_t{3}, kWideId, int64_t{0}, 2.5e-7, int64_t{1}}}}},
         {"insert into TradeContract values(1, 5, 1, 0.333333333333, 1, 0,0,0,0,49,0);",
          "insert into TradeContract values(2, 5, 2, 1.500000, 1, 0,0,0,0,49,0);",
          "insert into QuoteContract values(3, 4294967306, 0, 2.5e-07, 1);"}},
        {"a combination's copy",
         upgrade::TransferCombinationDefinitions,
         {{true, "select * from ArbitrageInstrumentInfo;",
           {{kWideId,    "IF",       "n",        "CFFEX",    "IF",       int64_t{1}, int64_t{2}, int64_t{0},
             0.333333333333, Null,   int64_t{300}, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{0}, "A-B",
             int64_t{3}, int64_t{1}, 2.5e-7,     int64_t{1}, int64_t{0}, int64_t{2}, int64_t{3}, int64_t{1},
             1.0,        int64_t{0}, 0.1234567,  int64_t{0}, int64_t{1}, int64_t{1}}}}},
         {"insert into ArbitrageInstrumentInfo values(4294967306,'IF','n','CFFEX','IF', 1,2,0,0.333333333333,NULL,"
          "300, 0,1,2,0,'A-B',3,1,2.5e-07,1,0,2,3,1,1.000000,0,0.1234567,0,1,1);"}},
        {"settings handed to the orders and leg records",
         upgrade::TransferCombinationDefinitions,
         {{true, combinationSettings,
           {{kWideId, int64_t{3}, int64_t{1}, int64_t{1}, 2.5e-7, int64_t{1}, int64_t{0}, int64_t{2}, int64_t{1},
             int64_t{0}, "A-B"}}},
          {true, "select Rate,pricetype,ordertype,tick,ParentId,LegIndex from TradeContract;",
           {{0.333333333333, int64_t{2}, int64_t{1}, int64_t{3}, kWideId, int64_t{1}}}}},
         {"update ArOrder set SendOrderType=3,MainLeg=1,reorder=1,slip=2.5e-07,useslip=1,aboveslipmod=0,"
          "ensureaddtick=2,cmbsource=1,InstrumentType=7,fomula='A-B' where ArId=4294967306;",
          "update ArOrderLegInfo set PriceType=2,ContractTick = 3,OrderType = 1,Rate = 0.333333333333 "
          "where ArId=4294967306 and leg = 1;"}},
        {"a slip copied from arset, a slip sum and the send-order type",
         upgrade::CarryOverCombinationSettings,
         {{true, "select name,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType from arset;",
           {{"c", "A-B", int64_t{1}, int64_t{0}, 0.1234567, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}}}},
          {true, "select CombInstrumentIdentify from ArbitrageInstrumentInfo;", {{kWideId}}},
          {true, "select ID from TradeContract where ParentId = 4294967306;", {{kWideId + 1}}},
          {true, "select PriceTick,slip from ArbitrageInstrumentInfo where CombInstrumentIdentify = 4294967307;",
           {{3.0, 0.1234567}}},
          {true, "select CombInstrumentIdentify,defaultinsert from ArbitrageInstrumentInfo;", {{kWideId, int64_t{2}}}}},
         {"update ArbitrageInstrumentInfo set fomula = 'A-B', ticknum = 1, reorder = 0, slip = 0.1234567, "
          "useslip = 1, aboveslipmod = 0, ensureaddtick = 0, SendOrderType = 0 where InstrumentName = 'c';",
          // The sum is computed: six decimals, as ever.
          "update ArbitrageInstrumentInfo set slip = 0.370370 where CombInstrumentIdentify=4294967306;",
          "update ArbitrageInstrumentInfo set SendOrderType = 2 where CombInstrumentIdentify = 4294967306;"}},
        {"leg records of an order",
         upgrade::BackfillLegRecords,
         {{false, "select ArId,id,Offset,LegNum,ValidDate,InvestorId,Hedge,Hedge1,investor2,AutoOffset from ArOrder;",
           {{kWideId, kWideId + 1, "0", int64_t{2}, int64_t{20240105}, "A", "1", "3", "B", int64_t{0}}}}},
         {"insert into ArOrderLegInfo values(4294967306,4294967307,0,48,49,1,'A',20240105);",
          "insert into ArOrderLegInfo values(4294967306,4294967307,1,48,51,-1,'B',20240105);"}},
        {"an order's status",
         upgrade::ConvertOrderStatus,
         {{false, "select ArId,id,OrderStatusMsg from ArOrder;", {{kWideId, kWideId + 1, Null}}}},
         {"update ArOrder set OrderStatus = 53 where ArID = 4294967306 and id = 4294967307;"}},
        {"a grid order",
         upgrade::RebuildGridStrategyOrders,
         {{false,
           "select StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,ArSetName,"
           "bContinuous,TriggerType from _GridStrategyOrder_old_202101229 group by Instrument;",
           {{kWideId, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int64_t{48}, int64_t{0}, "X", "S", int64_t{0},
             int64_t{1}}}}},
         {"insert into GridStrategyOrder values(4294967306,1,2,3,4,48,0,'X','S',0,1,0,0,0,0,0);"}},
        {"a combination list entry",
         upgrade::RebuildCombinationList,
         {{true, "select ID,ShowIndex from _CombInstrumentList_old_20220127;", {{kWideId, int64_t{2}}}}},
         {"insert into CombInstrumentList values(0,4294967306,2);"}},
    };
    for (const Case& c : cases) {
        RecordingDatabases connections;
        for (const Scripted& scripted : c.rows) {
            (scripted.onMain ? connections.main : connections.arbitrage).Rows(scripted.query, scripted.rows);
        }
        Printed([&] { c.procedure(connections.databases); });
        const std::vector<std::string> sent = connections.log.Statements();
        for (const std::string& statement : c.sent) {
            EXPECT_NE(std::find(sent.begin(), sent.end(), statement), sent.end()) << c.what << ": " << statement;
        }
    }
}

}  // namespace
