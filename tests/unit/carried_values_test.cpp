// Values the procedures copy from stored rows: a double is written so that it
// reads back as itself (in the %f form wherever that already does), an
// integer as its whole 64-bit value, a real read as an integer as GetInt
// reads it; computed values keep their six decimals. A row whose key an
// update would match on is NULL is passed over and counted.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/arbitrage/procedures.h"
#include "chains/common/step.h"
#include "chains/main/procedures.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/scoped_language.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;

// This is 2^32 + 10. A key cut to 32 bits would still look valid and would point a statement at
// the row numbered 10; kWideId + 1, used for the ids below, would become 11.
constexpr int64_t kWideId = 4294967306;  // its low 32 bits are 10
// Integers that a 32-bit read cuts: to 705032704, to 2147483647, to -1.
constexpr int64_t kBig = 5000000000;
// This is -2^31 - 1, one below the smallest 32-bit value, so a cut would change its sign as well.
constexpr int64_t kBelow = -2147483649;
// This one also catches a detour through a double, which holds each integer exactly only up to
// 2^53: it would come back as 9223372036854775808. The two values above would survive such a
// detour.
constexpr int64_t kTop = INT64_MAX;

// The rows one connection gives for one query. A case scripts only the queries it is about, which
// is why the same procedure appears in several cases with different scripts.
struct Scripted {
    bool onMain;
    // Where the query holds a key, as in "ParentId = 4294967306", the procedure has built that
    // text itself from an earlier row. A key cut on the way would ask a different query from the
    // one scripted.
    std::string query;
    std::vector<Row> rows;
};

// One run of one procedure. The values of a row stand in the order of the columns its query
// selects.
struct Case {
    const char* what;
    upgrade::Procedure procedure;
    std::vector<Scripted> rows;
    // Statements to look for one by one in what was sent. Their order and whatever else the
    // procedure sends are not checked. KeylessCase turns the meaning round: there none of them may
    // appear.
    std::vector<std::string> sent;
};

struct Ran {
    std::vector<std::string> sent;
    std::string errors;
};

// Makes new connections for each call, so no rows or logged statements pass from one case to the
// next. The rows must be scripted before the procedure runs, as it reads them while running.
Ran RunCase(const Case& c) {
    RecordingDatabases connections;
    for (const Scripted& scripted : c.rows) {
        (scripted.onMain ? connections.main : connections.arbitrage).Rows(scripted.query, scripted.rows);
    }
    // Must exist before the procedure is called, or the lines about rows passed over would not be
    // caught.
    CapturedConsole console;
    c.procedure(connections.databases);
    // Both connections write to one log, so a case need not say on which of them a statement was
    // sent. The results are gathered while the console and the connections still exist.
    return {connections.log.Statements(), console.errors};
}

// Most columns go into the update of ArOrder under their own names, but CombInstrumentIdentify
// becomes the ArId matched on. InstrumentType has no column here: it is 0 or 4294967297 where
// defaultinsert is, yet 7 in the row with send-order type 3 and defaultinsert 0.
const std::string kCombinationSettings =
    "select CombInstrumentIdentify,SendOrderType,MainLeg,reorder,slip,useslip,aboveslipmod,ensureaddtick,"
    "cmbsource,defaultinsert,fomula from ArbitrageInstrumentInfo;";
// ParentId and LegIndex become the ArId and leg the update matches on, so a row lacking either is
// passed over. The update names tick before ordertype, the reverse of this query; the wide cases
// give the two different values, so a mix-up would show.
const std::string kTradeLegSettings = "select Rate,pricetype,ordertype,tick,ParentId,LegIndex from TradeContract;";
// The name is the key here, matched against InstrumentName, and the other columns are copied into
// the combination of that name.
const std::string kArset =
    "select name,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType from arset;";
// With LegNum 2 an order gives two leg records. Leg 0 takes InvestorId and Hedge, leg 1 takes
// investor2 and Hedge1. Offset and the hedges are stored as text and written as character codes:
// "0" becomes 48, "1" becomes 49 and "3" becomes 51.
const std::string kOrders =
    "select ArId,id,Offset,LegNum,ValidDate,InvestorId,Hedge,Hedge1,investor2,AutoOffset from ArOrder;";
// Read from the renamed old table; each row is then inserted into GridStrategyOrder with its
// eleven values in this order, followed by five zeros.
const std::string kGridOrders =
    "select StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,ArSetName,"
    "bContinuous,TriggerType from _GridStrategyOrder_old_202101229 group by Instrument;";

// The shorter %f form is used only if it reads back as the same double. 1.5 is sent as 1.500000,
// but 0.333333333333 would become 0.333333 and 2.5e-7 would become 0.000000, so these are sent as
// 0.333333333333 and 2.5e-07.
TEST(CarriedValuesTest, CopiedDoublesReadBackAsThemselvesAndKeysStayWhole) {
    const std::string& combinationSettings = kCombinationSettings;
    // The slip sum needs a chain of queries: the combination 4294967306 leads to its leg
    // 4294967307, whose own PriceTick and slip are then read. 3.0 times 0.1234567 is 0.3703701,
    // sent as 0.370370 because it is computed, while the same slip copied from arset stays
    // 0.1234567.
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
        const std::vector<std::string> sent = RunCase(c).sent;
        for (const std::string& statement : c.sent) {
            // Statements are compared as whole strings, so spacing counts too, as in "ContractTick
            // = 3" beside "PriceType=2". The label and the statement are added because the two
            // iterators compared would say nothing useful on failure.
            EXPECT_NE(std::find(sent.begin(), sent.end(), statement), sent.end()) << c.what << ": " << statement;
        }
    }
}

// A real in an integer column loses its fraction toward zero: 1.5 is sent as 1, 2.5 as 2, 7.5 as 7
// and -2.5 as -2. In a column read as a double, such as slip, 0.5 stays 0.500000.
TEST(CarriedValuesTest, IntegersBeyond32BitsStayWholeAndRealsReadAsGetIntReadsThem) {
    // Neighbouring columns are given different wide values, so a swap shows as well as a cut.
    // 4294967297 is 2^32 + 1, which a 32-bit read would turn into 1. In the leg records this keeps
    // the offset at 48, whereas an AutoOffset of 1.5, read as 1, makes it 55.
    const Case cases[] = {
        {"a combination's integers",
         upgrade::TransferCombinationDefinitions,
         {{true, "select * from ArbitrageInstrumentInfo;",
           {{int64_t{5}, "IF", "n",   "CFFEX", "IF",  kBig,       kBelow,     kTop,       0.5,        Null,
             1.5,        kBig, kBelow, kTop,   -2.5,  "A-B",      kBig,       int64_t{1}, 0.25,       kBelow,
             int64_t{0}, kTop, kBig,   kBelow, 1.0,   int64_t{0}, 0.5,        kTop,       int64_t{1}, kBig}}}},
         {"insert into ArbitrageInstrumentInfo values(5,'IF','n','CFFEX','IF', 5000000000,-2147483649,"
          "9223372036854775807,0.500000,NULL,1, 5000000000,-2147483649,9223372036854775807,-2,'A-B',5000000000,1,"
          "0.250000,-2147483649,0,9223372036854775807,5000000000,-2147483649,1.000000,0,0.500000,"
          "9223372036854775807,1,5000000000);"}},
        {"trade and quote leg integers",
         upgrade::TransferCombinationDefinitions,
         {{true, "select * from TradeContract;",
           {{int64_t{1}, int64_t{5}, int64_t{1}, 1.5, kBig, kBelow, kTop, 2.5, int64_t{0}, int64_t{49}, kBig}}},
          {true, "select * from QuoteContract;", {{int64_t{3}, int64_t{5}, int64_t{0}, 1.0, kBelow}}}},
         {"insert into TradeContract values(1, 5, 1, 1.500000, 5000000000, -2147483649,9223372036854775807,2,0,49,"
          "5000000000);",
          "insert into QuoteContract values(3, 5, 0, 1.000000, -2147483649);"}},
        {"settings handed to the orders and leg records",
         upgrade::TransferCombinationDefinitions,
         {{true, kCombinationSettings,
           {{int64_t{5}, kBig, kBelow, kTop, 0.5, kBig, kBelow, kTop, int64_t{1}, int64_t{0}, "f"},
            // A send-order type that only its low 32 bits would make 1.
            {int64_t{6}, int64_t{4294967297}, int64_t{0}, int64_t{0}, 0.0, int64_t{0}, int64_t{0}, int64_t{0},
             kBig, int64_t{4294967297}, ""}}},
          {true, kTradeLegSettings, {{0.5, kBig, kBelow, kTop, int64_t{5}, kBig}}}},
         {"update ArOrder set SendOrderType=5000000000,MainLeg=-2147483649,reorder=9223372036854775807,slip=0.500000,"
          "useslip=5000000000,aboveslipmod=-2147483649,ensureaddtick=9223372036854775807,cmbsource=1,"
          "InstrumentType=0,fomula='f' where ArId=5;",
          "update ArOrder set SendOrderType=4294967297,MainLeg=0,reorder=0,slip=0.000000,useslip=0,aboveslipmod=0,"
          "ensureaddtick=0,cmbsource=5000000000,InstrumentType=4294967297,fomula='' where ArId=6;",
          "update ArOrderLegInfo set PriceType=5000000000,ContractTick = 9223372036854775807,OrderType = "
          "-2147483649,Rate = 0.500000 where ArId=5 and leg = 5000000000;"}},
        {"settings from arset, the defaults and the send-order type",
         upgrade::CarryOverCombinationSettings,
         {{true, "select BatchIndex, AddTick from EnsureOrderStrategy where BatchIndex = 1;", {{int64_t{1}, kBig}}},
          // A real setting is read as GetInt reads it.
          {true, "SELECT ID,VALUE,MEMO FROM SYSTEMCONFIGS where ID = 58;", {{int64_t{58}, 2.5, Null}}},
          {true, kArset, {{"c", "A-B", kBig, kBelow, 0.5, kTop, 1.5, int64_t{0}, kBig}}},
          {true, "select CombInstrumentIdentify,defaultinsert from ArbitrageInstrumentInfo;",
           {{int64_t{7}, kBelow}}}},
         {"alter table ArbitrageInstrumentInfo add ticknum integer default 5000000000;",
          "alter table ArbitrageInstrumentInfo add slip double default 2;",
          "update ArbitrageInstrumentInfo set fomula = 'A-B', ticknum = 5000000000, reorder = -2147483649, "
          "slip = 0.500000, useslip = 9223372036854775807, aboveslipmod = 1, ensureaddtick = 0, "
          "SendOrderType = 5000000000 where InstrumentName = 'c';",
          "update ArbitrageInstrumentInfo set SendOrderType = -2147483649 where CombInstrumentIdentify = 7;"}},
        {"leg records of an order",
         upgrade::BackfillLegRecords,
         {{false, kOrders,
           {{int64_t{3}, int64_t{4}, "0", int64_t{2}, kBig, "A", "1", "3", "B", int64_t{0}},
            // An automatic offset only in its low 32 bits is not one.
            {int64_t{3}, int64_t{5}, "0", int64_t{2}, kBelow, "A", "1", "3", "B", int64_t{4294967297}},
            {int64_t{3}, int64_t{6}, "0", int64_t{2}, 20240105.5, "A", "1", "3", "B", 1.5}}}},
         {"insert into ArOrderLegInfo values(3,4,0,48,49,1,'A',5000000000);",
          "insert into ArOrderLegInfo values(3,5,1,48,51,-1,'B',-2147483649);",
          "insert into ArOrderLegInfo values(3,6,0,55,49,1,'A',20240105);"}},
        {"a grid order",
         upgrade::RebuildGridStrategyOrders,
         {{false, kGridOrders,
           {{int64_t{1}, kBig, kBelow, kTop, 1.5, int64_t{48}, kBig, "X", "S", kBelow, kTop}}}},
         {"insert into GridStrategyOrder values(1,5000000000,-2147483649,9223372036854775807,1,48,5000000000,'X','S',"
          "-2147483649,9223372036854775807,0,0,0,0,0);"}},
        {"a combination list entry",
         upgrade::RebuildCombinationList,
         {{true, "select ID,ShowIndex from _CombInstrumentList_old_20220127;",
           {{int64_t{1}, kBig}, {int64_t{2}, kBelow}, {int64_t{3}, 7.5}}}},
         {"insert into CombInstrumentList values(0,1,5000000000);",
          "insert into CombInstrumentList values(0,2,-2147483649);",
          "insert into CombInstrumentList values(0,3,7);"}},
    };
    // Only the presence of each statement is tested, so the other work a procedure does, such as
    // further schema changes, can alter without touching these cases.
    for (const Case& c : cases) {
        const std::vector<std::string> sent = RunCase(c).sent;
        for (const std::string& statement : c.sent) {
            EXPECT_NE(std::find(sent.begin(), sent.end(), statement), sent.end()) << c.what << ": " << statement;
        }
    }
}

// `sent` are the statements the row with no key would have given had its key
// been 0: none of them is sent. `passedOver` is what standard error shows.
struct KeylessCase {
    // Its `sent` list holds what must not be sent, so this Case would fail if it were moved into
    // one of the other tables.
    Case run;
    // The whole of the expected error output, with each line's end and in order, not a part to
    // search for.
    std::string passedOver;
    // Left out by the cases that expect English. The Chinese case sets it and gives its expected
    // text in GBK, the encoding in which the output is compared.
    upgrade::Language language = upgrade::Language::English;
};

// A NULL key read as 0 would make "where ArId=0" change the rows whose key really is 0. The rows
// must therefore be left out of the updates, and the count on standard error tells the user how
// many were.
TEST(CarriedValuesTest, ARowWithANullKeyIsPassedOverAndNamed) {
    // A row lacking both keys is counted once, under the first. The three orders (NULL, 0), (0,
    // NULL) and (NULL, NULL) give 2 with no ArId and 1 with no id. In the arset case two queries
    // over ArbitrageInstrumentInfo each return a row with no identifier, yet the table is reported
    // once, with 1 row.
    const KeylessCase cases[] = {
        {{"a trade leg with no ParentId",
          upgrade::TransferCombinationDefinitions,
          {{true, kTradeLegSettings,
            {{0.5, int64_t{1}, int64_t{1}, int64_t{1}, Null, int64_t{0}},
             {0.5, int64_t{1}, int64_t{1}, int64_t{1}, int64_t{5}, Null}}}},
          {"update ArOrderLegInfo set PriceType=1,ContractTick = 1,OrderType = 1,Rate = 0.500000 where ArId=0 and "
           "leg = 0;",
           "update ArOrderLegInfo set PriceType=1,ContractTick = 1,OrderType = 1,Rate = 0.500000 where ArId=5 and "
           "leg = 0;"}},
         "TradeContract: 1 row with no ParentId passed over\nTradeContract: 1 row with no LegIndex passed over\n"},
        {{"combinations with no identifier",
          upgrade::TransferCombinationDefinitions,
          {{true, kCombinationSettings,
            {{Null, int64_t{0}, int64_t{0}, int64_t{0}, 0.0, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0},
              int64_t{0}, ""},
             {Null, int64_t{0}, int64_t{0}, int64_t{0}, 0.0, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0},
              int64_t{0}, ""}}}},
          {"update ArOrder set SendOrderType=0,MainLeg=0,reorder=0,slip=0.000000,useslip=0,aboveslipmod=0,"
           "ensureaddtick=0,cmbsource=0,InstrumentType=0,fomula='' where ArId=0;"}},
         "ArbitrageInstrumentInfo: 2 rows with no CombInstrumentIdentify passed over\n"},
        {{"orders with no ArId or id",
          upgrade::ConvertOrderStatus,
          {{false, "select ArId,id,OrderStatusMsg from ArOrder;",
            {{Null, int64_t{0}, Null}, {int64_t{0}, Null, Null}, {Null, Null, Null}}}},
          {"update ArOrder set OrderStatus = 53 where ArID = 0 and id = 0;"}},
         "ArOrder: 2 rows with no ArId passed over\nArOrder: 1 row with no id passed over\n"},
        {{"orders with no ArId or id, in Chinese",
          upgrade::ConvertOrderStatus,
          {{false, "select ArId,id,OrderStatusMsg from ArOrder;",
            {{Null, int64_t{0}, Null}, {int64_t{0}, Null, Null}, {Null, Null, Null}}}},
          {"update ArOrder set OrderStatus = 53 where ArID = 0 and id = 0;"}},
         testing_db::Gbk("ArOrder：跳过了 2 行没有 ArId 的数据\nArOrder：跳过了 1 行没有 id 的数据\n"),
         upgrade::Language::Chinese},
        {{"a combination with no identifier and a setting with no name",
          upgrade::CarryOverCombinationSettings,
          {{true, kArset, {{Null, "A-B", int64_t{1}, int64_t{0}, 0.5, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}}}},
           {true, "select CombInstrumentIdentify from ArbitrageInstrumentInfo;", {{Null}}},
           {true, "select CombInstrumentIdentify,defaultinsert from ArbitrageInstrumentInfo;", {{Null, int64_t{2}}}}},
          {"select ID from TradeContract where ParentId = 0;",
           "update ArbitrageInstrumentInfo set slip = 0.000000 where CombInstrumentIdentify=0;",
           "update ArbitrageInstrumentInfo set SendOrderType = 2 where CombInstrumentIdentify = 0;",
           "update ArbitrageInstrumentInfo set fomula = 'A-B', ticknum = 1, reorder = 0, slip = 0.500000, "
           "useslip = 1, aboveslipmod = 0, ensureaddtick = 0, SendOrderType = 0 where InstrumentName = NULL;"}},
         "arset: 1 row with no name passed over\n"
         "ArbitrageInstrumentInfo: 1 row with no CombInstrumentIdentify passed over\n"},
        {{"a leg with no identifier",
          upgrade::CarryOverCombinationSettings,
          {{true, "select CombInstrumentIdentify from ArbitrageInstrumentInfo;", {{int64_t{5}}}},
           {true, "select ID from TradeContract where ParentId = 5;", {{Null}}}},
          {"select PriceTick,slip from ArbitrageInstrumentInfo where CombInstrumentIdentify = 0;"}},
         "TradeContract: 1 row with no ID passed over\n"},
    };
    for (const KeylessCase& c : cases) {
        // The checks below print only a statement or the error text, so this adds the name of the
        // case to their failures.
        SCOPED_TRACE(c.run.what);
        // Has to be set before the run, since the messages are put into words while the procedure
        // works. It lasts for this round of the loop only, so the Chinese case does not change
        // those after it.
        const testing_db::ScopedLanguage language(c.language);
        const Ran ran = RunCase(c.run);
        for (const std::string& statement : c.run.sent) {
            // Here the search must reach the end, the opposite of the other tests: finding the
            // statement means a NULL key was taken for 0.
            EXPECT_EQ(std::find(ran.sent.begin(), ran.sent.end(), statement), ran.sent.end()) << statement;
        }
        // An exact comparison, so a wrong count, a table named twice or a further message fails as
        // well.
        EXPECT_EQ(ran.errors, c.passedOver);
    }
}

// Rows copied whole, inserts of every column, are copied with a NULL key as 0
// and name nothing.
TEST(CarriedValuesTest, ACopiedRowWithANullKeyIsCopiedAsBefore) {
    // An insert of a whole row matches on no key, so a 0 in place of NULL cannot change some other
    // row, and dropping the row would lose data. The trade leg (1, NULL, NULL, ...) is sent as
    // values(1, 0, 0, ...). BackfillLegRecords likewise still makes both leg records for an order
    // with neither ArId nor id.
    const Case cases[] = {
        {"a trade leg", upgrade::TransferCombinationDefinitions,
         {{true, "select * from TradeContract;",
           {{int64_t{1}, Null, Null, 1.0, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{49},
             int64_t{0}}}}},
         {"insert into TradeContract values(1, 0, 0, 1.000000, 1, 0,0,0,0,49,0);"}},
        {"an order's leg records", upgrade::BackfillLegRecords,
         {{false, kOrders, {{Null, Null, "0", int64_t{2}, int64_t{1}, "A", "1", "3", "B", int64_t{0}}}}},
         {"insert into ArOrderLegInfo values(0,0,0,48,49,1,'A',1);",
          "insert into ArOrderLegInfo values(0,0,1,48,51,-1,'B',1);"}},
        {"a combination list entry", upgrade::RebuildCombinationList,
         {{true, "select ID,ShowIndex from _CombInstrumentList_old_20220127;", {{Null, Null}}}},
         {"insert into CombInstrumentList values(0,0,0);"}},
    };
    for (const Case& c : cases) {
        // Keeps the whole result, unlike the first two tests, because the error output is checked
        // too.
        const Ran ran = RunCase(c);
        for (const std::string& statement : c.sent) {
            EXPECT_NE(std::find(ran.sent.begin(), ran.sent.end(), statement), ran.sent.end())
                << c.what << ": " << statement;
        }
        // Nothing was passed over, so nothing may be reported; a count printed here would tell the
        // user of a loss that did not happen.
        EXPECT_EQ(ran.errors, "") << c.what;
    }
}

}  // namespace
