// The four procedures of the arbitrage chain against the stand-in library:
// what they leave stored, on small schemas made here, and that a row the
// database refuses leaves the rows written around it in place.
#include <gtest/gtest.h>

#include <initializer_list>

#include "chains/arbitrage/procedures.h"
#include "chains/common/step.h"
#include "library/vemradb.h"
#include "tests/support/captured_console.h"
#include "tests/support/chain_databases.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/sample_databases.h"

namespace {

using namespace testing_db;
using Rows = std::vector<TextRow>;

// Gives each test its own pair of database files. A test builds its tables through the open
// connections with OnMain and OnArbitrage, calls a procedure on the same connections, and then
// reads the arbitrage file back with Arbitrage or ArbitrageDouble. TearDown closes both
// connections before dir_ is destroyed with the fixture.
class StoredByProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = Open(dir_ / "vemradb.dat");
        arbitrage_ = Open(dir_ / "VarUruzuvozi.dat");
    }
    void TearDown() override {
        main_->Close();
        arbitrage_->Close();
    }

    static DbConnection* Open(const std::filesystem::path& file) {
        DbConnection* db = CreateVemraDB();
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_EQ(db->Open(file.c_str(), kOpenMode, kOpenOrCreate), 0);
        return db;
    }
    static void Build(DbConnection* db, std::initializer_list<std::string> statements) {
        for (const std::string& statement : statements) {
            // A failing ASSERT leaves Build alone, not the test that called it: the later
            // statements of this list are skipped, the failure is recorded, and the test body goes
            // on. The message shows the statement before its conversion to GBK, so that it stays
            // readable.
            ASSERT_EQ(db->Execute(Gbk(statement).c_str()), 0) << statement;
        }
    }
    void OnMain(std::initializer_list<std::string> statements) { Build(main_, statements); }
    void OnArbitrage(std::initializer_list<std::string> statements) { Build(arbitrage_, statements); }

    // Runs `procedure`; gives what it printed.
    std::string Run(upgrade::Procedure procedure) {
        // The temporary ChainDatabases lives until the end of the full expression, so its
        // databases stay valid for the whole call of the procedure.
        return testing_db::Printed([&] { procedure(testing_db::ChainDatabases(*main_, *arbitrage_).databases); });
    }

    Rows Arbitrage(const std::string& query, int columns) const {
        // The query goes to the file by its path, not through arbitrage_. The text is converted to
        // GBK first, so a query may hold Chinese literals.
        return QueryRows(dir_ / "VarUruzuvozi.dat", Gbk(query), columns);
    }
    // The first column of the first row as the engine holds it, not as its
    // text shows it (which has 15 digits).
    double ArbitrageDouble(const std::string& query) const {
        DbResultSet* cursor = nullptr;
        // The query is sent without conversion to GBK, so it has to be plain ASCII. A failed query
        // marks the test as failed but lets it go on, since the 0.0 returned is just a filler.
        if (arbitrage_->Query(query.c_str(), &cursor) != 0 || cursor == nullptr) {
            ADD_FAILURE() << "no rows: " << query;
            return 0.0;
        }
        // An empty result gives -1.0. The values expected in this file are all above zero, so a
        // missing row cannot pass for a match. The value has to be read before the cursor is
        // released.
        const double value = cursor->IsEof() ? -1.0 : cursor->GetDouble(0);
        cursor->Release();
        return value;
    }

    ScratchDirectory dir_;
    DbConnection* main_ = nullptr;
    DbConnection* arbitrage_ = nullptr;
};

// The tests fill this table with positional VALUES lists, so a change in the order of the columns
// has to be made in those lists too.
const std::string kOrdersWithLegSettings =
    "CREATE TABLE ArOrder(ArId integer,id integer,Offset varchar(10),LegNum integer,ValidDate integer,"
    "InvestorId varchar(20),Hedge varchar(10),Hedge1 varchar(10),investor2 varchar(20),AutoOffset integer);";
// Left without a closing semicolon so that a test can append its own "order by".
const std::string kLegRecords = "select ArID,OrderID,leg,Offset,hedge,direct,investorid,ValidData from ArOrderLegInfo";

TEST_F(StoredByProcedureTest, BackfillStoresTwoLegRecordsPerOrder) {
    // Order 17 has offset '0' and hedges '1' and '3', which are stored as the character codes 48,
    // 49 and 51. Leg 0 takes InvestorId, Hedge and direct 1; leg 1 takes investor2, Hedge1 and
    // direct -1. Order 18 has AutoOffset 1, so both its legs get 55, the code of '7', and not 49
    // from its Offset '1'. Its LegNum of 1 still yields two records. The quote in O'Neil must
    // survive being written into a new statement.
    OnArbitrage({kOrdersWithLegSettings,
                 "insert into ArOrder values(3,17,'0',2,20240105,'A','1','3','O''Neil',0);",
                 "insert into ArOrder values(4,18,'1',1,20240106,'C','1','1','D',1);"});
    EXPECT_EQ(Run(upgrade::BackfillLegRecords), "");
    EXPECT_EQ(Arbitrage(kLegRecords + " order by ArID,leg;", 8),
              (Rows{{"3", "17", "0", "48", "49", "1", "A", "20240105"},
                    {"3", "17", "1", "48", "51", "-1", "O'Neil", "20240105"},
                    {"4", "18", "0", "55", "49", "1", "C", "20240106"},
                    {"4", "18", "1", "55", "49", "-1", "D", "20240106"}}));
    // The leg record table did not exist before, so both it and its index come from the procedure.
    EXPECT_EQ(Arbitrage("select name from sqlite_master where type='index' and tbl_name='ArOrderLegInfo';", 1),
              (Rows{{"ArOrderLegInfoIndex"}}));
}

TEST_F(StoredByProcedureTest, BackfillKeepsTheLegRecordsAroundARefusedOne) {
    // A leg record table that refuses a record without an account.
    OnArbitrage({kOrdersWithLegSettings,
                 "CREATE TABLE ArOrderLegInfo(ArID integer,OrderID integer,leg integer,Offset integer,hedge integer,"
                 "direct integer,investorid varchar(64) NOT NULL,ValidData integer);",
                 "insert into ArOrder values(1,1,'0',2,1,'A','1','1','B',0);",
                 "insert into ArOrder values(1,2,'0',2,1,NULL,'1','1','B',0);",
                 "insert into ArOrder values(1,3,'0',2,1,'A','1','1','B',0);"});
    // Order 2 has a NULL InvestorId, which becomes the account of its leg 0, and the NOT NULL
    // column refuses that record. Its leg 1 takes investor2 'B' and is stored, so five of the six
    // records are expected. The printed text is not checked here.
    Run(upgrade::BackfillLegRecords);
    EXPECT_EQ(Arbitrage("select OrderID,leg,investorid from ArOrderLegInfo order by OrderID,leg;", 3),
              (Rows{{"1", "0", "A"}, {"1", "1", "B"}, {"2", "1", "B"}, {"3", "0", "A"}, {"3", "1", "B"}}));
}

const std::string kOrdersWithStatusTexts =
    "CREATE TABLE ArOrder(ArId integer,id integer,OrderStatusMsg varchar(20));";

TEST_F(StoredByProcedureTest, StatusConversionStoresEachOrdersCode) {
    // The ids repeat under different ArId values, so an update that went by id alone would mix up
    // orders (1,1), (2,1) and (3,1), whose codes are 48, 110 and 53. The two texts that differ by
    // a trailing blank show that the whole text is compared: 49 with an exact match, 53 otherwise.
    // A NULL text also ends as 53.
    OnArbitrage({kOrdersWithStatusTexts,
                 "insert into ArOrder values(1,1,'全部触发');",
                 "insert into ArOrder values(1,2,'已排队');",
                 "insert into ArOrder values(1,3,'非交易时间');",
                 "insert into ArOrder values(2,1,'待审核');",
                 "insert into ArOrder values(2,2,'部分触发');",
                 "insert into ArOrder values(2,3,'部分触发 ');",
                 "insert into ArOrder values(3,1,NULL);"});
    EXPECT_EQ(Run(upgrade::ConvertOrderStatus), "");
    EXPECT_EQ(Arbitrage("select ArId,id,OrderStatus from ArOrder order by ArId,id;", 3),
              (Rows{{"1", "1", "48"}, {"1", "2", "51"}, {"1", "3", "51"}, {"2", "1", "110"},
                    {"2", "2", "49"}, {"2", "3", "53"}, {"3", "1", "53"}}));
}

TEST_F(StoredByProcedureTest, StatusConversionKeepsTheUpdatesAroundARefusedOne) {
    // The rows are inserted before the ALTER because their lists have three values, one for each
    // column the table has at that point. The trigger then aborts any update of id 2. In SQLite,
    // RAISE(ABORT) undoes the statement that fired it and leaves earlier ones in place.
    OnArbitrage({kOrdersWithStatusTexts,
                 "insert into ArOrder values(1,1,'待审核');",
                 "insert into ArOrder values(1,2,'待审核');",
                 "insert into ArOrder values(1,3,'待审核');",
                 "ALTER TABLE ArOrder ADD OrderStatus int Default 0;",
                 "CREATE TRIGGER refuse BEFORE UPDATE ON ArOrder WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'no'); END;"});
    Run(upgrade::ConvertOrderStatus);
    // Order 2 keeps 0, the default of the column added above, while the orders before and after it
    // get 110.
    EXPECT_EQ(Arbitrage("select id,OrderStatus from ArOrder order by id;", 2),
              (Rows{{"1", "110"}, {"2", "0"}, {"3", "110"}}));
}

// The grid tables as the steps before the rebuild leave them.
const std::string kOldGridOrders =
    "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue integer,"
    "SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Hedge integer,AccountId varchar(100),"
    "Instrument varchar(128),ArSetName varchar(200),MsgDetail varchar(256),bContinuous integer,nMaxNum integer,"
    "TriggerType integer default 0)";
// Compared with the old table, Hedge, AccountId and MsgDetail are gone, nMaxNum stands after
// TriggerType, and four flags are added at the end. A row of the old table therefore cannot be
// copied by position.
const std::string kNewGridOrders =
    "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue integer,"
    "SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Instrument varchar(128),"
    "ArSetName varchar(200),bContinuous integer,TriggerType integer,nMaxNum integer,bOpen integer,"
    "bLossClosePos integer,bBeforeClose integer,bParker integer)";

TEST_F(StoredByProcedureTest, GridRebuildKeepsOneOrderPerInstrumentAndMovesTheOldTablesAside) {
    // Orders 1 and 3 share instrument X, so one of them has to go, while order 2 is alone with Y.
    // The old nMaxNum is 5 in each row, which lets the test tell a reset to 0 from a copied value.
    // The set name of order 1 holds a quote.
    OnArbitrage({kOldGridOrders,
                 "CREATE TABLE GridStrategyOrderInfo(StrategyOrderId integer,Id integer)",
                 "CREATE TABLE GridStrategyOrderDetail(StrategyOrderId integer,Id integer)",
                 "CREATE TABLE GridStrategyTradeDetail(StrategyOrderId integer,tradeid varchar(32),Id integer)",
                 "insert into GridStrategyOrder values(1,1,1,1,1,48,0,51,'A','X','网格''一','m',0,5,1);",
                 "insert into GridStrategyOrder values(2,2,2,2,2,49,1,51,'A','Y','S','m',1,5,0);",
                 "insert into GridStrategyOrder values(3,3,3,3,3,48,0,51,'A','X','S','m',0,5,1);",
                 "insert into GridStrategyOrderInfo values(1,1);",
                 "insert into GridStrategyOrderDetail values(1,1);",
                 "insert into GridStrategyTradeDetail values(1,'t',1);"});
    EXPECT_EQ(Run(upgrade::RebuildGridStrategyOrders), "");
    // Which order was kept for X is left open here: the query selects columns that come out the
    // same for order 1 and order 3.
    EXPECT_EQ(Arbitrage("select Instrument,nMaxNum,bOpen,bLossClosePos,bBeforeClose,bParker from GridStrategyOrder "
                        "order by Instrument;",
                        6),
              (Rows{{"X", "0", "0", "0", "0", "0"}, {"Y", "0", "0", "0", "0", "0"}}));
    // Y has a single old order, so its copied values are certain and can be compared one by one.
    EXPECT_EQ(Arbitrage("select StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,ArSetName,"
                        "bContinuous,TriggerType from GridStrategyOrder where Instrument='Y';",
                        10),
              (Rows{{"2", "2", "2", "2", "2", "49", "1", "S", "1", "0"}}));
    // All three old orders are still in the table that was moved aside, including the one with no
    // place in the new table.
    EXPECT_EQ(Arbitrage("select count(*) from _GridStrategyOrder_old_202101229;", 1), (Rows{{"3"}}));
    EXPECT_EQ(Arbitrage("select * from _GridStrategyOrderInfo_old_202101229;", 2), (Rows{{"1", "1"}}));
    // The column count passed below does not matter, as no rows are expected. The query on
    // GridStrategyTradeDetail names two columns that the table built above lacks, so it needs the
    // newly made table.
    for (const char* emptied : {"select * from GridStrategyOrderInfo;", "select * from GridStrategyOrderDetail;",
                                "select tradeidTwo,instrumentIdTwo from GridStrategyTradeDetail;",
                                "select * from GridStrategyOrderPosData;", "select * from GridStrategyArOrderDetail;"}) {
        EXPECT_EQ(Arbitrage(emptied, 1), Rows{}) << emptied;
    }
}

TEST_F(StoredByProcedureTest, GridRebuildKeepsTheOrdersAroundARefusedOne) {
    // Run again after an earlier run: the old orders were moved aside and
    // the new table already holds order 2.
    OnArbitrage({kOldGridOrders,
                 "insert into GridStrategyOrder values(1,0,0,0,0,0,0,0,'A','X','S','m',0,0,0);",
                 "insert into GridStrategyOrder values(2,0,0,0,0,0,0,0,'A','Y','S','m',0,0,0);",
                 "insert into GridStrategyOrder values(3,0,0,0,0,0,0,0,'A','Z','S','m',0,0,0);",
                 "ALTER TABLE GridStrategyOrder RENAME TO _GridStrategyOrder_old_202101229;",
                 kNewGridOrders,
                 "insert into GridStrategyOrder values(2,0,0,0,0,0,0,'kept','S',0,0,0,0,0,0,0);"});
    Run(upgrade::RebuildGridStrategyOrders);
    // Order 2 collides with the primary key already in the new table, so its copy is refused and
    // the row with instrument 'kept' stays. Orders 1 and 3 are copied from the table moved aside
    // earlier.
    EXPECT_EQ(Arbitrage("select StrategyOrderId,Instrument from GridStrategyOrder order by StrategyOrderId;", 2),
              (Rows{{"1", "X"}, {"2", "kept"}, {"3", "Z"}}));
}

// The main database's combination tables, as the main chain leaves them.
const std::string kCombinations =
    "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER  NOT NULL PRIMARY KEY, InstrumentID "
    "VARCHAR(128)  NULL,InstrumentName VARCHAR(128)  NULL, ExchangeID VARCHAR(9)  NULL, ProductID VARCHAR(31)  "
    "NULL, InstrumentType INTEGER  NULL,TradeContractCount INTEGER  NULL, QuoteContractCount INTEGER  NULL, "
    "PriceTick FLOAT  NULL, PriceFormat VARCHAR(8)  NULL,nVolumeMultiple INTEGER  NULL, IsDeleted INTEGER DEFAULT "
    "0 NOT NULL, MainLeg integer default 0, cmbsource integer default 0, defaultinsert integer default 0, fomula "
    "varchar(1024) default '', ticknum integer default 0, reorder integer default 0, slip double default 0.0, "
    "useslip integer default 0, aboveslipmod integer default 0, ensureaddtick integer default 0, SendOrderType "
    "integer default 0, DeviationType integer default 1, StepLength double default 1.0, CloseType integer "
    "default 0, MarketNumRatio double default 0.5, SingleLegMod integer default 0, SingleLegModSummary integer "
    "default 0, VisibleType integer default 1);";
// ID is not a key here, so the table itself would accept a second leg with the same ID. The tests
// insert by position: ordertype, pricetype, offset, hedge and tick are the last five values.
const std::string kTradeLegs =
    "CREATE TABLE TradeContract ( ID INTEGER  NOT NULL, ParentId INTEGER  NULL, LegIndex INTEGER  NULL, Rate "
    "FLOAT  NULL, Direct INTEGER  NULL, Priority INTEGER  NULL, ordertype integer default 0, pricetype integer "
    "default 0, offset integer default 0, hedge integer default 49, tick integer default 0);";
const std::string kQuoteLegs =
    "CREATE TABLE QuoteContract ( ID INTEGER  NOT NULL, ParentId INTEGER  NULL, LegIndex INTEGER  NULL, Rate "
    "FLOAT  NULL, Direct INTEGER  NULL);";

// Supplies the first twelve columns, up to IsDeleted; `settings` has to supply the other eighteen,
// MainLeg to VisibleType, in table order and already written as SQL. The id is a long long so that
// keys beyond 32 bits can be given.
std::string Combination(long long id, const std::string& settings) {
    return "insert into ArbitrageInstrumentInfo values(" + std::to_string(id) +
           ",'IF2406&IF2409','股指跨期','CFFEX','IF',1,2,0,0.2,NULL,300,0," + settings + ");";
}

TEST_F(StoredByProcedureTest, TransferCopiesCombinationsAndHandsTheirSettingsToOrdersAndLegRecords) {
    // MainLeg..VisibleType: combination 5 sends orders of type 3, combination
    // 6 is a default-insert one.
    OnMain({kCombinations, kTradeLegs, kQuoteLegs,
            Combination(5, "1,1,0,'A-B*''2''',3,1,0.123456,1,0,2,3,1,1.0,0,0.5,0,0,1"),
            Combination(6, "0,1,1,'',0,0,0.0,0,0,0,2,1,1.0,0,0.5,0,0,1"),
            "insert into TradeContract values(1,5,1,1.0,1,0,1,2,48,49,3);",
            "insert into QuoteContract values(2,5,0,1.0,1);"});
    // Order 9 belongs to no combination. Of the three leg records only leg 1 of combination 5 has
    // a trade leg in the main database.
    OnArbitrage({"CREATE TABLE ArOrder(ArId integer,id integer);",
                 "CREATE TABLE ArOrderLegInfo(ArID integer,leg integer);",
                 "insert into ArOrder values(5,1);", "insert into ArOrder values(6,2);",
                 "insert into ArOrder values(9,3);", "insert into ArOrderLegInfo values(5,0);",
                 "insert into ArOrderLegInfo values(5,1);", "insert into ArOrderLegInfo values(6,1);"});
    EXPECT_EQ(Run(upgrade::TransferCombinationDefinitions), "");

    // EnsureTiems is not a column of the main table, so its 20 does not come from there. The NULL
    // PriceFormat has to stay NULL and not turn into an empty text, and the quotes in the formula
    // must come through intact.
    EXPECT_EQ(Arbitrage("select CombInstrumentIdentify,InstrumentName,PriceTick,PriceFormat,slip,fomula,"
                        "StepLength,MarketNumRatio,EnsureTiems from ArbitrageInstrumentInfo order by 1;",
                        9),
              (Rows{{"5", Gbk("股指跨期"), "0.2", std::nullopt, "0.123456", "A-B*'2'", "1.0", "0.5", "20"},
                    {"6", Gbk("股指跨期"), "0.2", std::nullopt, "0.0", "", "1.0", "0.5", "20"}}));
    EXPECT_EQ(Arbitrage("select * from TradeContract;", 11),
              (Rows{{"1", "5", "1", "1.0", "1", "0", "1", "2", "48", "49", "3"}}));
    EXPECT_EQ(Arbitrage("select * from QuoteContract;", 5), (Rows{{"2", "5", "0", "1.0", "1"}}));
    // Order 1 gets the settings of combination 5, whose send type 3 gives InstrumentType 7.
    // Combination 6 has defaultinsert 1, so order 2 gets InstrumentType 1 and cmbsource 0,
    // although its send type is 2 and the combination's own cmbsource is 1. Order 3 matches
    // nothing and keeps zeros and an empty formula.
    EXPECT_EQ(Arbitrage("select id,SendOrderType,MainLeg,reorder,slip,useslip,aboveslipmod,ensureaddtick,cmbsource,"
                        "InstrumentType,fomula from ArOrder order by id;",
                        11),
              (Rows{{"1", "3", "1", "1", "0.123456", "1", "0", "2", "1", "7", "A-B*'2'"},
                    {"2", "2", "0", "0", "0.0", "0", "0", "0", "0", "1", ""},
                    {"3", "0", "0", "0", "0.0", "0", "0", "0", "0", "0", ""}}));
    // Leg records are matched on both ParentId and LegIndex. The trade leg (5,1) has pricetype 2,
    // tick 3, ordertype 1 and rate 1.0, which reach record (5,1). The other two records keep 0 and
    // a NULL rate.
    EXPECT_EQ(Arbitrage("select ArID,leg,PriceType,ContractTick,OrderType,Rate from ArOrderLegInfo order by ArID,leg;",
                        6),
              (Rows{{"5", "0", "0", "0", "0", std::nullopt},
                    {"5", "1", "2", "3", "1", "1.0"},
                    {"6", "1", "0", "0", "0", std::nullopt}}));
}

TEST_F(StoredByProcedureTest, TransferKeepsTheCopiesAroundARefusedOne) {
    // Run again after an earlier run that copied combination 6.
    const std::string settings = "0,0,0,'',0,0,0.0,0,0,0,0,1,1.0,0,0.5,0,0,1";
    OnMain({kCombinations, kTradeLegs, kQuoteLegs, Combination(5, settings), Combination(6, settings),
            Combination(7, settings), "insert into QuoteContract values(2,5,0,1.0,1);"});
    // Creating the table first makes the procedure's own CREATE fail, and that statement is echoed
    // in the output. The text is compared whole, so kCombinations has to match the procedure's
    // statement character for character.
    OnArbitrage({kCombinations, "CREATE TABLE ArOrder(ArId integer,id integer);",
                 "CREATE TABLE ArOrderLegInfo(ArID integer,leg integer);",
                 "insert into ArbitrageInstrumentInfo (CombInstrumentIdentify,InstrumentName) values(6,'kept');"});
    // Only the table that is already there is reported; the refused copy is not.
    EXPECT_EQ(Run(upgrade::TransferCombinationDefinitions), "\n Execute Sql fail: [" + kCombinations + "]");
    // The primary key refuses the second copy of combination 6, so its old name stays, while 5 and
    // 7 on either side of it are copied.
    EXPECT_EQ(Arbitrage("select CombInstrumentIdentify,InstrumentName from ArbitrageInstrumentInfo order by 1;", 2),
              (Rows{{"5", Gbk("股指跨期")}, {"6", "kept"}, {"7", Gbk("股指跨期")}}));
    EXPECT_EQ(Arbitrage("select ID from QuoteContract;", 1), (Rows{{"2"}}));
}

TEST_F(StoredByProcedureTest, TransferCarriesDoublesAndKeysWhole) {
    // MainLeg..VisibleType. Combination 4294967306, whose low 32 bits are 10,
    // beside combination 10.
    OnMain({kCombinations, kTradeLegs, kQuoteLegs,
            Combination(10, "1,1,0,'A-B',3,1,0.5,1,0,2,3,1,1.0,0,0.5,0,0,1"),
            Combination(4294967306, "0,0,0,'A-B',3,1,0.333333333333,1,0,2,1,1,2.5e-7,0,0.5,0,0,1"),
            "insert into TradeContract values(1,10,0,0.333333333333,1,0,0,0,48,49,0);",
            "insert into TradeContract values(2,4294967306,0,2.5e-7,1,0,0,0,48,49,0);",
            "insert into QuoteContract values(3,10,0,0.5,1);"});
    OnArbitrage({"CREATE TABLE ArOrder(ArId integer,id integer);",
                 "CREATE TABLE ArOrderLegInfo(ArID integer,leg integer);",
                 "insert into ArOrder values(10,1);", "insert into ArOrder values(4294967306,2);",
                 "insert into ArOrderLegInfo values(10,0);", "insert into ArOrderLegInfo values(4294967306,0);"});
    Run(upgrade::TransferCombinationDefinitions);

    // Whole numbers are read as doubles too, which is exact here because 4294967306 is far below
    // 2^53.
    const std::pair<const char*, double> cases[] = {
        {"select Rate from TradeContract where ID=1;", 0.333333333333},
        {"select Rate from TradeContract where ID=2;", 2.5e-7},
        {"select typeof(Rate)='real' from TradeContract where ID=2;", 1},
        {"select ParentId from TradeContract where ID=2;", 4294967306.0},
        // 0.500000 in the statement, as before.
        {"select Rate from QuoteContract where ID=3;", 0.5},
        {"select Rate from ArOrderLegInfo where ArID=10;", 0.333333333333},
        {"select Rate from ArOrderLegInfo where ArID=4294967306;", 2.5e-7},
        {"select count(*) from ArbitrageInstrumentInfo;", 2},
        {"select StepLength from ArbitrageInstrumentInfo where CombInstrumentIdentify=4294967306;", 2.5e-7},
        {"select SendOrderType from ArbitrageInstrumentInfo where CombInstrumentIdentify=10;", 3},
        {"select slip from ArOrder where id=2;", 0.333333333333},
        {"select SendOrderType from ArOrder where id=2;", 1},
        // Combination 10's order keeps its own combination's settings.
        {"select SendOrderType from ArOrder where id=1;", 3},
        {"select slip from ArOrder where id=1;", 0.5},
        {"select cmbsource from ArOrder where id=1;", 1},
    };
    // The comparison is exact, without a tolerance, so a double has to arrive with the same bits
    // as the literal.
    for (const auto& [query, value] : cases) EXPECT_EQ(ArbitrageDouble(query), value) << query;
}

// Integers beyond 32 bits arrive whole, and a leg with no ParentId changes
// no leg record of order group 0; its copy keeps 0, as a copy always did.
TEST_F(StoredByProcedureTest, TransferCarriesWideIntegersAndPassesOverALegWithNoParent) {
    // MainLeg..VisibleType; a send-order type whose low 32 bits are 1.
    OnMain({kCombinations, kTradeLegs, kQuoteLegs,
            Combination(5, "5000000000,1,0,'f',-2147483649,9223372036854775807,0.5,1,0,5000000000,4294967297,1,1.0,"
                           "0,0.5,0,0,1"),
            "insert into TradeContract values(1,5,0,1.0,1,0,5000000000,-2147483649,48,49,9223372036854775807);",
            "insert into TradeContract values(2,NULL,0,0.5,1,0,0,0,48,49,0);"});
    // Order 2 and its leg record belong to group 0 on purpose: if the NULL ParentId were read as
    // 0, the second trade leg would match that record and give it the rate 0.5.
    OnArbitrage({"CREATE TABLE ArOrder(ArId integer,id integer);",
                 "CREATE TABLE ArOrderLegInfo(ArID integer,leg integer);", "insert into ArOrder values(5,1);",
                 "insert into ArOrder values(0,2);", "insert into ArOrderLegInfo values(5,0);",
                 "insert into ArOrderLegInfo values(0,0);"});
    // Run hands back only what was printed, and the message checked here is in the captured
    // errors, so the console is captured directly. It has to exist before the procedure is called.
    CapturedConsole console;
    upgrade::TransferCombinationDefinitions(testing_db::ChainDatabases(*main_, *arbitrage_).databases);
    EXPECT_EQ(console.errors, "TradeContract: 1 row with no ParentId passed over\n");

    // The values lie just outside or far beyond 32 bits: -2147483649 is one below the smallest
    // 32-bit integer and 9223372036854775807 is the largest 64-bit one. The send type 4294967297
    // is 2^32 + 1. It must not be taken for type 1, so the order's InstrumentType is 0, the
    // combination's defaultinsert value.
    const std::pair<std::string, Rows> cases[] = {
        {"select MainLeg,ticknum,reorder,ensureaddtick,SendOrderType from ArbitrageInstrumentInfo;",
         {{"5000000000", "-2147483649", "9223372036854775807", "5000000000", "4294967297"}}},
        {"select ParentId,ordertype,pricetype,tick from TradeContract order by ID;",
         {{"5", "5000000000", "-2147483649", "9223372036854775807"}, {"0", "0", "0", "0"}}},
        {"select ArId,SendOrderType,MainLeg,reorder,ensureaddtick,InstrumentType from ArOrder order by id;",
         {{"5", "4294967297", "5000000000", "9223372036854775807", "5000000000", "0"}, {"0", "0", "0", "0", "0", "0"}}},
        {"select ArID,PriceType,ContractTick,OrderType,Rate from ArOrderLegInfo order by ArID desc;",
         {{"5", "-2147483649", "9223372036854775807", "5000000000", "1.0"}, {"0", "0", "0", "0", std::nullopt}}},
    };
    for (const auto& [query, rows] : cases) {
        // The column count is taken from the first expected row, so every case needs at least one
        // row; front() on an empty list is undefined.
        EXPECT_EQ(Arbitrage(query, static_cast<int>(rows.front().size())), rows) << query;
    }
}

// An order with no ArId or id is left as it is and changes no other order.
TEST_F(StoredByProcedureTest, StatusConversionPassesOverOrdersWithNoKey) {
    // Each row without a key has a neighbour that it would hit if NULL were read as 0: (NULL,1)
    // would turn order (0,1) from 48 into 110, and (0,NULL) would do the same to order (0,0) with
    // its 51. The last row has both keys beyond 32 bits.
    OnArbitrage({kOrdersWithStatusTexts,
                 "insert into ArOrder values(0,1,'全部触发');",
                 "insert into ArOrder values(NULL,1,'待审核');",
                 "insert into ArOrder values(0,0,'已排队');",
                 "insert into ArOrder values(0,NULL,'待审核');",
                 "insert into ArOrder values(5000000000,-2147483649,'部分触发');"});
    CapturedConsole console;
    upgrade::ConvertOrderStatus(testing_db::ChainDatabases(*main_, *arbitrage_).databases);
    // Order (0,0) has real keys that happen to be zero, so it is not counted among the rows passed
    // over.
    EXPECT_EQ(console.errors, "ArOrder: 1 row with no ArId passed over\nArOrder: 1 row with no id passed over\n");
    // Sorted by rowid, which is the order of insertion here, because the key columns hold NULLs.
    // The two rows passed over show 0 in OrderStatus, not the 53 that an unknown text would get.
    EXPECT_EQ(Arbitrage("select ArId,id,OrderStatus from ArOrder order by rowid;", 3),
              (Rows{{"0", "1", "48"},
                    {std::nullopt, "1", "0"},
                    {"0", "0", "51"},
                    {"0", std::nullopt, "0"},
                    {"5000000000", "-2147483649", "49"}}));
}

}  // namespace
