// The four procedures of the arbitrage chain over the recording double: the
// statements they compose from stored rows, and their row loops' handling
// of queries that fail and of statements that are refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/arbitrage/procedures.h"
#include "chains/common/step.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;
using Statements = std::vector<std::string>;

// InTransaction and RolledBack find their places in the log by these exact texts.
const std::string kBegin = "Begin Transaction;";
const std::string kCommit = "Commit Transaction;";
const std::string kRollback = "Rollback Transaction;";

// The procedures are called directly, without the chain around them, so the log holds just what
// they send themselves.
class ArbitrageProcedureTest : public ::testing::Test, protected RecordingDatabases {
protected:
    // Runs `procedure`; gives what it printed.
    std::string Run(upgrade::Procedure procedure) {
        // An empty result means that nothing was reported, not that nothing was refused: the tests
        // below expect silence for refused rows.
        return testing_db::Printed([this, procedure] { procedure(databases); });
    }

    Statements Sent() const { return log.Statements("arbitrage"); }

    // The statements sent inside the `n`-th transaction (from 0).
    Statements InTransaction(int n = 0) const {
        const Statements sent = Sent();
        auto begin = sent.begin();
        for (int i = 0; i <= n; ++i) {
            // The first search starts at the beginning of the log. Each later one starts one past
            // the last hit, as it would otherwise find the same Begin again; with n = 1 the loop
            // ends on the second Begin.
            begin = std::find(i == 0 ? begin : begin + 1, sent.end(), kBegin);
            // A missing transaction gives a marker text instead of an empty list, so it cannot
            // pass for a transaction without statements.
            if (begin == sent.end()) return {"no transaction"};
        }
        const auto end = std::find(begin, sent.end(), kCommit);
        if (end == sent.end()) return {"no commit"};
        // Begin and Commit themselves are left out, so a transaction that sent nothing gives an
        // empty list.
        return Statements(begin + 1, end);
    }

    bool RolledBack() const {
        const Statements sent = Sent();
        return std::find(sent.begin(), sent.end(), kRollback) != sent.end();
    }

};

// Leg record backfill.

const std::string kCreateLegRecords =
    "CREATE TABLE ArOrderLegInfo(ArID integer,OrderID integer,leg integer,Offset integer,hedge integer,direct "
    "integer,investorid varchar(64),ValidData integer);";
const std::string kIndexLegRecords = "CREATE INDEX ArOrderLegInfoIndex ON ArOrderLegInfo (ArID,OrderID,leg,investorid)";
// The rows are read by column number, so the order of the columns here fixes the order of the
// values in Order.
const std::string kOrdersWithLegs =
    "select ArId,id,Offset,LegNum,ValidDate,InvestorId,Hedge,Hedge1,investor2,AutoOffset from ArOrder;";

// ArId, id, Offset, LegNum, ValidDate, InvestorId, Hedge, Hedge1, investor2, AutoOffset.
Row Order(int64_t arId, int64_t id, Cell offset, int64_t legNum, Cell hedge, Cell hedge1, Cell investor,
          Cell investor2, int64_t autoOffset) {
    // The row follows the query's columns, not the parameters: the first investor goes before the
    // two hedge flags. ValidDate is the same for each order and comes back as the last value of
    // each expected insert.
    return {arId, id, std::move(offset), legNum, int64_t{20240105}, std::move(investor), std::move(hedge),
            std::move(hedge1), std::move(investor2), autoOffset};
}

// Each order yields leg 0 with Hedge, InvestorId and direction 1, and leg 1 with Hedge1, investor2
// and direction -1. The cases with LegNum 1 and 3 show that the number of legs stored with the
// order changes nothing.
TEST_F(ArbitrageProcedureTest, BackfillWritesTwoLegRecordsPerOrder) {
    struct Case {
        const char* name;
        Row order;
        Statements legs;
    };
    // A flag text is stored as the code of its first byte: "0" gives 48, "1" gives 49 and "3"
    // gives 51, while an empty or NULL flag gives 0. AutoOffset 1 puts 55 in place of the offset
    // on both legs, and the value 2 does not. The GBK text starts with byte 205, which as a signed
    // char is 205 - 256 = -51. A NULL account is written as a bare NULL, and a quote inside an
    // account is doubled.
    const Case cases[] = {
        {"flags as codes",
         Order(3, 17, "0", 2, "1", "3", "A", "B", 0),
         {"insert into ArOrderLegInfo values(3,17,0,48,49,1,'A',20240105);",
          "insert into ArOrderLegInfo values(3,17,1,48,51,-1,'B',20240105);"}},
        {"automatic offset",
         Order(3, 17, "0", 1, "1", "3", "A", "B", 1),
         {"insert into ArOrderLegInfo values(3,17,0,55,49,1,'A',20240105);",
          "insert into ArOrderLegInfo values(3,17,1,55,51,-1,'B',20240105);"}},
        {"AutoOffset other than 1",
         Order(4, 18, "1", 3, "1", "1", "A", "B", 2),
         {"insert into ArOrderLegInfo values(4,18,0,49,49,1,'A',20240105);",
          "insert into ArOrderLegInfo values(4,18,1,49,49,-1,'B',20240105);"}},
        {"empty flags",
         Order(5, 19, "", 2, "1", "", "A", "B", 0),
         {"insert into ArOrderLegInfo values(5,19,0,0,49,1,'A',20240105);",
          "insert into ArOrderLegInfo values(5,19,1,0,0,-1,'B',20240105);"}},
        {"NULL flags and account",
         Order(6, 20, Null, 2, Null, Null, "A", Null, 0),
         {"insert into ArOrderLegInfo values(6,20,0,0,0,1,'A',20240105);",
          "insert into ArOrderLegInfo values(6,20,1,0,0,-1,NULL,20240105);"}},
        {"first byte above 127 is signed",
         Order(7, 21, "0", 2, Gbk("投"), "1", "A", "B", 0),
         {"insert into ArOrderLegInfo values(7,21,0,48,-51,1,'A',20240105);",
          "insert into ArOrderLegInfo values(7,21,1,48,49,-1,'B',20240105);"}},
        {"quote in an account",
         Order(8, 22, "0", 2, "1", "1", "O'Neil", "B", 0),
         {"insert into ArOrderLegInfo values(8,22,0,48,49,1,'O''Neil',20240105);",
          "insert into ArOrderLegInfo values(8,22,1,48,49,-1,'B',20240105);"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // InTransaction reads the first transaction in the log, which must be the one of this
        // case.
        log.calls.clear();
        arbitrage.Rows(kOrdersWithLegs, {c.order});
        EXPECT_EQ(Run(upgrade::BackfillLegRecords), "");
        EXPECT_EQ(InTransaction(), c.legs);
    }
}

// An order table that can be read but is empty still gets its transaction, with nothing in it. One
// that cannot be read gets none, and the procedure stays silent in both cases.
TEST_F(ArbitrageProcedureTest, BackfillSendsATransactionOnlyWhenTheOrdersCouldBeRead) {
    EXPECT_EQ(Run(upgrade::BackfillLegRecords), "");
    EXPECT_EQ(Sent(), (Statements{kCreateLegRecords, kIndexLegRecords, kOrdersWithLegs, kBegin, kCommit}));

    log.calls.clear();
    // The query now returns an error and no cursor; the table and index before it are still
    // created.
    arbitrage.Fail(kOrdersWithLegs);
    EXPECT_EQ(Run(upgrade::BackfillLegRecords), "");
    EXPECT_EQ(Sent(), (Statements{kCreateLegRecords, kIndexLegRecords, kOrdersWithLegs}));
}

// Of four inserts the third is refused. The fourth, the other leg of the same order, is still
// sent, and the transaction is committed rather than rolled back.
TEST_F(ArbitrageProcedureTest, BackfillPassesOverARefusedLegRecordInsideItsTransaction) {
    arbitrage.Rows(kOrdersWithLegs, {Order(1, 1, "0", 2, "1", "1", "A", "B", 0),
                                     Order(1, 2, "0", 2, "1", "1", "A", "B", 0)});
    // The refusal is tied to the full text of the insert, so any change in how the values are
    // composed would let the statement succeed.
    arbitrage.Fail("insert into ArOrderLegInfo values(1,2,0,48,49,1,'A',20240105);");
    EXPECT_EQ(Run(upgrade::BackfillLegRecords), "");
    EXPECT_FALSE(RolledBack());
    EXPECT_EQ(InTransaction(), (Statements{"insert into ArOrderLegInfo values(1,1,0,48,49,1,'A',20240105);",
                                           "insert into ArOrderLegInfo values(1,1,1,48,49,-1,'B',20240105);",
                                           "insert into ArOrderLegInfo values(1,2,0,48,49,1,'A',20240105);",
                                           "insert into ArOrderLegInfo values(1,2,1,48,49,-1,'B',20240105);"}));
    EXPECT_EQ(Sent().back(), kCommit);
}

// Order status conversion.

const std::string kAddOrderStatus = "ALTER TABLE ArOrder ADD OrderStatus int Default 0;";
const std::string kOrderStatusTexts = "select ArId,id,OrderStatusMsg from ArOrder;";

// A text counts only when it equals a known one in full. One trailing blank, or a known text
// inside a longer one, leads to the same code as an unknown text.
TEST_F(ArbitrageProcedureTest, StatusTextsGiveTheirFlagCodesOnlyWhenWhole) {
    // Five texts are recognized; the other five, among them the empty text and NULL, give 53.
    const std::pair<Cell, int> cases[] = {
        {Gbk("全部触发"), 48},  {Gbk("已排队"), 51},      {Gbk("非交易时间"), 51}, {Gbk("待审核"), 110},
        {Gbk("部分触发"), 49},  {Gbk("全部触发 "), 53},   {Gbk("未全部触发"), 53}, {Gbk("已撤单"), 53},
        {std::string(), 53},    {Null, 53},
    };
    std::vector<Row> orders;
    Statements expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The position in the table serves as the order's id, so a wrong update in the failure
        // message points to its case.
        orders.push_back({int64_t{7}, static_cast<int64_t>(i), cases[i].first});
        expected.push_back("update ArOrder set OrderStatus = " + std::to_string(cases[i].second) +
                           " where ArID = 7 and id = " + std::to_string(i) + ";");
    }
    arbitrage.Rows(kOrderStatusTexts, orders);
    EXPECT_EQ(Run(upgrade::ConvertOrderStatus), "");
    EXPECT_EQ(InTransaction(), expected);
}

// As in the backfill, readable but empty texts give an empty transaction and unreadable ones give
// none.
TEST_F(ArbitrageProcedureTest, StatusConversionSendsATransactionOnlyWhenTheTextsCouldBeRead) {
    EXPECT_EQ(Run(upgrade::ConvertOrderStatus), "");
    EXPECT_EQ(Sent(), (Statements{kAddOrderStatus, kOrderStatusTexts, kBegin, kCommit}));

    log.calls.clear();
    // Here the query returns 0 without handing back a cursor, which must count as unreadable as
    // well. The column that cannot be added is reported, and the query is sent all the same.
    arbitrage.NoCursor(kOrderStatusTexts);
    arbitrage.Fail(kAddOrderStatus);
    EXPECT_EQ(Run(upgrade::ConvertOrderStatus), "\n Execute Sql fail: [" + kAddOrderStatus + "]");
    EXPECT_EQ(Sent(), (Statements{kAddOrderStatus, kOrderStatusTexts}));
}

// The middle one of three updates is refused; the third must still follow in the same transaction,
// and the commit must come last.
TEST_F(ArbitrageProcedureTest, StatusConversionPassesOverARefusedUpdateInsideItsTransaction) {
    arbitrage.Rows(kOrderStatusTexts, {{int64_t{1}, int64_t{1}, Gbk("待审核")},
                                       {int64_t{1}, int64_t{2}, Gbk("待审核")},
                                       {int64_t{1}, int64_t{3}, Gbk("待审核")}});
    arbitrage.Fail("update ArOrder set OrderStatus = 110 where ArID = 1 and id = 2;");
    EXPECT_EQ(Run(upgrade::ConvertOrderStatus), "");
    EXPECT_FALSE(RolledBack());
    EXPECT_EQ(InTransaction(), (Statements{"update ArOrder set OrderStatus = 110 where ArID = 1 and id = 1;",
                                           "update ArOrder set OrderStatus = 110 where ArID = 1 and id = 2;",
                                           "update ArOrder set OrderStatus = 110 where ArID = 1 and id = 3;"}));
    EXPECT_EQ(Sent().back(), kCommit);
}

// Grid strategy order rebuild.

const std::string kGridOrdersByInstrument =
    "select StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,ArSetName,"
    "bContinuous,TriggerType from _GridStrategyOrder_old_202101229 group by Instrument;";
// What the procedure sends once the copy is over, and also when there was no copy. The expected
// order is fixed: the old table is renamed before its successor is created under the same name,
// and the tables are emptied after that.
const Statements kGridStatementsAfterCopy = {
    "ALTER TABLE GridStrategyOrderInfo RENAME TO _GridStrategyOrderInfo_old_202101229;",
    "CREATE TABLE GridStrategyOrderInfo(StrategyOrderId integer,Id integer,ArSetName varchar(200),AccountId "
    "varchar(100),Instrument varchar(128),OrderOffset integer,OrderHedge integer,Status integer,OrderPrice "
    "double,OrderVolume integer,CircleNum integer,TradeVolume integer,fComission double,fProfit "
    "double,InsetOrderDate integer,Offset integer,BuyVolue integer,SellVolue integer,PriceType integer,LossVolue "
    "integer,MsgDetail varchar(256),ValidDate integer)",
    "CREATE TABLE GridStrategyOrderPosData(StrategyOrderId integer,Id integer,AllTradeNum integer,Tradenum "
    "integer,BuyTradeNum integer,SellTradeNum integer,BuyAvgPrice double,SellAvgPrice double,BuyOpenNum "
    "integer,SellOpenNum integer,BuyCloseNum integer,SellCloseNum integer,fComission double,fProfit "
    "double,ValidDate integer)",
    "CREATE TABLE GridStrategyArOrderDetail(StrategyOrderId integer,Id integer,ArID integer,ArOrderId "
    "integer,ValidDate integer)",
    "delete from GridStrategyOrderInfo;",
    "delete from GridStrategyOrderDetail;",
    "delete from GridStrategyTradeDetail;",
    "ALTER TABLE GridStrategyTradeDetail ADD tradeidTwo varchar(32) Default '';",
    "ALTER TABLE GridStrategyTradeDetail ADD instrumentIdTwo varchar(128) Default '';",
};

// Gives the full expected log: the rename, the new table and the query on the renamed one, then
// `copy`, then the rest. An empty `copy` stands for a run without a transaction.
Statements GridStatements(const Statements& copy) {
    Statements all = {
        "ALTER TABLE GridStrategyOrder RENAME TO _GridStrategyOrder_old_202101229;",
        "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue "
        "integer,SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Instrument "
        "varchar(128),ArSetName varchar(200),bContinuous integer,TriggerType integer,nMaxNum integer,bOpen "
        "integer,bLossClosePos integer,bBeforeClose integer,bParker integer)",
        kGridOrdersByInstrument,
    };
    all.insert(all.end(), copy.begin(), copy.end());
    all.insert(all.end(), kGridStatementsAfterCopy.begin(), kGridStatementsAfterCopy.end());
    return all;
}

// The eleven values read from the old table are carried over in order, and five zeros fill the
// columns it did not have, from nMaxNum to bParker. The second order shows NULL texts written as
// bare NULL, the first a quote that is doubled.
TEST_F(ArbitrageProcedureTest, GridRebuildCopiesEachInstrumentsOrderWithZerosInTheNewColumns) {
    arbitrage.Rows(kGridOrdersByInstrument,
                   {{int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int64_t{5}, int64_t{48}, int64_t{1}, "rb2405",
                     Gbk("螺纹'套利"), int64_t{1}, int64_t{2}},
                    {int64_t{9}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{49}, int64_t{0}, Null, Null,
                     int64_t{0}, int64_t{0}}});
    EXPECT_EQ(Run(upgrade::RebuildGridStrategyOrders), "");
    // The whole log is compared, so the place of the copy between the query and the later
    // statements is checked too.
    EXPECT_EQ(Sent(), GridStatements({
                          kBegin,
                          Gbk("insert into GridStrategyOrder values(1,2,3,4,5,48,1,'rb2405','螺纹''套利',1,2,0,0,0,0,0);"),
                          "insert into GridStrategyOrder values(9,0,0,0,0,49,0,NULL,NULL,0,0,0,0,0,0,0);",
                          kCommit,
                      }));
}

// Without a readable old table not even Begin and Commit are sent, yet the later statements go out
// unchanged and nothing is printed.
TEST_F(ArbitrageProcedureTest, GridRebuildGoesOnWithoutTheCopyWhenTheOldOrdersCannotBeRead) {
    arbitrage.Fail(kGridOrdersByInstrument);
    EXPECT_EQ(Run(upgrade::RebuildGridStrategyOrders), "");
    EXPECT_EQ(Sent(), GridStatements({}));
}

// The second of three inserts is refused; the third is still sent and there is no rollback.
TEST_F(ArbitrageProcedureTest, GridRebuildPassesOverARefusedOrderInsideItsTransaction) {
    std::vector<Row> orders;
    for (int64_t id = 1; id <= 3; ++id) {
        // Not "i" + std::to_string(id): GCC 12 at -O3 gives a false -Wrestrict for it.
        orders.push_back({id, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0},
                          std::string("i").append(std::to_string(id)), "s", int64_t{0}, int64_t{0}});
    }
    arbitrage.Rows(kGridOrdersByInstrument, orders);
    arbitrage.Fail("insert into GridStrategyOrder values(2,0,0,0,0,0,0,'i2','s',0,0,0,0,0,0,0);");
    EXPECT_EQ(Run(upgrade::RebuildGridStrategyOrders), "");
    EXPECT_FALSE(RolledBack());
    EXPECT_EQ(InTransaction(), (Statements{"insert into GridStrategyOrder values(1,0,0,0,0,0,0,'i1','s',0,0,0,0,0,0,0);",
                                           "insert into GridStrategyOrder values(2,0,0,0,0,0,0,'i2','s',0,0,0,0,0,0,0);",
                                           "insert into GridStrategyOrder values(3,0,0,0,0,0,0,'i3','s',0,0,0,0,0,0,0);"}));
}

// Combination definitions transfer.

const std::string kAllCombinations = "select * from ArbitrageInstrumentInfo;";
const std::string kAllTradeLegs = "select * from TradeContract;";
const std::string kAllQuoteLegs = "select * from QuoteContract;";
// The formula is the last column here, and the identifier in the first column becomes the ArId of
// the order update.
const std::string kCombinationSettings =
    "select CombInstrumentIdentify,SendOrderType,MainLeg,reorder,slip,useslip,aboveslipmod,ensureaddtick,"
    "cmbsource,defaultinsert,fomula from ArbitrageInstrumentInfo;";
// ParentId and LegIndex, the last two columns, choose the leg record to update; the other four are
// the values written to it.
const std::string kTradeLegSettings = "select Rate,pricetype,ordertype,tick,ParentId,LegIndex from TradeContract;";
// The orders' updates run over a temporary index.
const std::string kCreateOrderIndex = "CREATE INDEX IF NOT EXISTS dbupgrade_ArOrder_ArId ON ArOrder(ArId);";
// The index must not stay behind in the user's database, so the tests expect this even when no
// setting was read.
const std::string kDropOrderIndex = "DROP INDEX IF EXISTS dbupgrade_ArOrder_ArId;";

// A main-database combination row of thirty columns.
Row Combination(int64_t id, Cell formula) {
    // The values stand in the order in which the copy must write them. Apart from the id, the
    // formula in column 15 is the one value the tests vary; column 9 is NULL in each row.
    return {id,         "IF2406&IF2409", Gbk("股指跨期"), "CFFEX",  "IF",         int64_t{1}, int64_t{2},
            int64_t{0}, 0.2,            Null,            int64_t{300}, int64_t{0}, int64_t{1}, int64_t{2},
            int64_t{0}, std::move(formula), int64_t{3},  int64_t{1}, 0.123456,     int64_t{1}, int64_t{0},
            int64_t{2}, int64_t{3},      int64_t{1},      1.0,           int64_t{0}, 0.5,        int64_t{0},
            int64_t{1}, int64_t{1}};
}

// `formula` is the finished SQL value, with its quotes, so that a caller can also pass a bare
// NULL. The doubles are expected with six decimals, 0.2 as 0.200000, and the blanks after some
// commas belong to the statement.
std::string CopiedCombination(int id, const std::string& formula) {
    return Gbk("insert into ArbitrageInstrumentInfo values(" + std::to_string(id) +
               ",'IF2406&IF2409','股指跨期','CFFEX','IF', 1,2,0,0.200000,NULL,300, "
               "0,1,2,0," + formula + ",3,1,0.123456,1,0,2,3,1,1.000000,0,0.500000,0,1,1);");
}

// Follows one combination through both phases. First its row and legs are copied into the
// arbitrage database in one transaction; then its settings go to the orders, and those of its
// trade leg to the leg records, in a second one. The main database is only read.
TEST_F(ArbitrageProcedureTest, TransferCopiesCombinationsAndLegsAndHandsDownTheirSettings) {
    // The quotes in the formula must be doubled in the copy and again in the update: A-B*'2'
    // becomes 'A-B*''2'''.
    main.Rows(kAllCombinations, {Combination(5, "A-B*'2'")});
    main.Rows(kAllTradeLegs, {{int64_t{1}, int64_t{5}, int64_t{1}, 1.5, int64_t{-1}, int64_t{0}, int64_t{1},
                               int64_t{2}, int64_t{48}, int64_t{49}, int64_t{3}}});
    main.Rows(kAllQuoteLegs, {{int64_t{2}, int64_t{5}, int64_t{0}, 1.0, int64_t{1}}});
    // With SendOrderType 3 and defaultinsert 0 the update below must carry InstrumentType=7, a
    // value that is derived and not stored in the row.
    main.Rows(kCombinationSettings, {{int64_t{5}, int64_t{3}, int64_t{1}, int64_t{1}, 0.123456, int64_t{1}, int64_t{0},
                                      int64_t{2}, int64_t{1}, int64_t{0}, "A-B*'2'"}});
    // Parent 5 and leg index 1 turn up as "ArId=5 and leg = 1" in the leg record's update. The
    // tick 3 is written to ContractTick.
    main.Rows(kTradeLegSettings, {{1.0, int64_t{2}, int64_t{1}, int64_t{3}, int64_t{5}, int64_t{1}}});
    EXPECT_EQ(Run(upgrade::TransferCombinationDefinitions), "");

    // The five queries are the whole traffic on the main connection, in the order in which they
    // must come.
    EXPECT_EQ(log.Statements("main"),
              (Statements{kAllCombinations, kAllTradeLegs, kAllQuoteLegs, kCombinationSettings, kTradeLegSettings}));
    const Statements sent = Sent();
    // Three statements, the copy transaction of five, 24 more, then six for the settings. The
    // ranges below rest on these counts, so a different total stops the test; the contents of the
    // first three and of the 24 are not compared here.
    ASSERT_EQ(sent.size(), 3u + 5u + 24u + 6u);
    EXPECT_EQ(Statements(sent.begin() + 3, sent.begin() + 8),
              (Statements{kBegin, CopiedCombination(5, "'A-B*''2'''"),
                          "insert into TradeContract values(1, 5, 1, 1.500000, -1, 0,1,2,48,49,3);",
                          "insert into QuoteContract values(2, 5, 0, 1.000000, 1);", kCommit}));
    // The index is created before the transaction begins but dropped inside it, after the last
    // update and before the commit.
    EXPECT_EQ(Statements(sent.begin() + 32, sent.end()),
              (Statements{kCreateOrderIndex, kBegin,
                          "update ArOrder set SendOrderType=3,MainLeg=1,reorder=1,slip=0.123456,useslip=1,"
                          "aboveslipmod=0,ensureaddtick=2,cmbsource=1,InstrumentType=7,fomula='A-B*''2''' "
                          "where ArId=5;",
                          "update ArOrderLegInfo set PriceType=2,ContractTick = 3,OrderType = 1,Rate = 1.000000 "
                          "where ArId=5 and leg = 1;",
                          kDropOrderIndex, kCommit}));
}

// Both derived values depend on defaultinsert first. With 1 the type is 1 and the source 0,
// whatever the row says. With 0 the type follows SendOrderType and the source is kept as stored.
TEST_F(ArbitrageProcedureTest, TransferDerivesTheOrdersInstrumentTypeAndSource) {
    struct Case {
        int64_t defaultInsert, sendOrderType, cmbsource;
        int instrumentType, source;
    };
    // With defaultInsert 0, the send types 0, 1, 2, 3 and 4 give the instrument types 0, 3, 6, 7
    // and 8, and -1 gives 0. A defaultInsert of 2 gives type 2 and keeps the source.
    const Case cases[] = {
        {1, 2, 1, 1, 0}, {1, 9, 4, 1, 0}, {0, 0, 1, 0, 1}, {0, 1, 2, 3, 2}, {0, 2, 1, 6, 1},
        {0, 3, 1, 7, 1}, {0, 4, 1, 8, 1}, {2, 9, 1, 2, 1}, {0, -1, 3, 0, 3},
    };
    std::vector<Row> combinations;
    Statements expected;
    for (const Case& c : cases) {
        // The remaining settings are zero and the formula is empty, so the expected updates differ
        // only in the send type and the two derived values. The id may repeat, as one update is
        // sent for each row.
        combinations.push_back({int64_t{8}, c.sendOrderType, int64_t{0}, int64_t{0}, 0.0, int64_t{0}, int64_t{0},
                                int64_t{0}, c.cmbsource, c.defaultInsert, ""});
        expected.push_back("update ArOrder set SendOrderType=" + std::to_string(c.sendOrderType) +
                           ",MainLeg=0,reorder=0,slip=0.000000,useslip=0,aboveslipmod=0,ensureaddtick=0,cmbsource=" +
                           std::to_string(c.source) + ",InstrumentType=" + std::to_string(c.instrumentType) +
                           ",fomula='' where ArId=8;");
    }
    // No trade legs are scripted, so the end of the index follows the last order update directly.
    expected.push_back(kDropOrderIndex);
    main.Rows(kCombinationSettings, combinations);
    Run(upgrade::TransferCombinationDefinitions);
    // Transaction 0 is the copy, which is empty here because the tables to be copied gave no rows.
    EXPECT_EQ(InTransaction(1), expected);
}

// A NULL formula must not turn into an empty text, and one of 3000 characters must arrive uncut,
// which a statement composed in a shorter fixed buffer would not manage.
TEST_F(ArbitrageProcedureTest, TransferWritesNullTextsAsNullAndLongFormulasWhole) {
    const std::string formula(3000, 'x');
    main.Rows(kAllCombinations, {Combination(5, Null), Combination(6, formula)});
    Run(upgrade::TransferCombinationDefinitions);
    EXPECT_EQ(InTransaction(0), (Statements{CopiedCombination(5, "NULL"), CopiedCombination(6, "'" + formula + "'")}));
}

// Two troubles in one run: the quote legs cannot be read, and one combination's copy is refused.
// The other combinations and the trade leg are still copied in the same transaction, and the
// settings phase still runs.
TEST_F(ArbitrageProcedureTest, TransferPassesOverARefusedCopyAndKeepsBothTransactions) {
    main.Rows(kAllCombinations, {Combination(5, ""), Combination(6, ""), Combination(7, "")});
    main.Fail(kAllQuoteLegs);
    main.Rows(kAllTradeLegs, {{int64_t{1}, int64_t{5}, int64_t{0}, 1.0, int64_t{1}, int64_t{0}, int64_t{0},
                               int64_t{0}, int64_t{0}, int64_t{49}, int64_t{0}}});
    // Refuses the second of three combinations, so the third shows that the loop goes on.
    arbitrage.Fail(CopiedCombination(6, "''"));
    EXPECT_EQ(Run(upgrade::TransferCombinationDefinitions), "");
    EXPECT_FALSE(RolledBack());
    EXPECT_EQ(InTransaction(0), (Statements{CopiedCombination(5, "''"), CopiedCombination(6, "''"),
                                            CopiedCombination(7, "''"),
                                            "insert into TradeContract values(1, 5, 0, 1.000000, 1, 0,0,0,0,49,0);"}));
    // The settings phase's queries gave no rows: its transaction holds only
    // the end of the temporary index.
    EXPECT_EQ(InTransaction(1), Statements{kDropOrderIndex});
}

}  // namespace
