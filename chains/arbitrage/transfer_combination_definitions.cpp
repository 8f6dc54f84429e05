// Step 32: the combination definitions move into the arbitrage database.
// The combinations and their trade and quote legs are copied from the main
// database, and each combination's trading settings are handed down to its
// stored orders and each trade leg's to the matching leg records. Queries
// read the main database; everything written goes to the arbitrage database.
#include "chains/arbitrage/procedures.h"
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

// The instrument type of a combination's orders: 1 for a default-insert
// combination, otherwise by how the combination sends its orders.
int OrderInstrumentType(int defaultInsert, int sendOrderType) {
    if (defaultInsert == 1) return 1;
    switch (sendOrderType) {
        case 0: return 0;
        case 1: return 3;
        case 2: return 6;
        case 3: return 7;
        case 4: return 8;
        default: return defaultInsert;
    }
}

}  // namespace

void TransferCombinationDefinitions(const Databases& databases) {
    DbConnection& main = databases.main;
    DbConnection& arbitrage = databases.arbitrage;

    // The tables, laid out as in the main database so that rows copy by
    // position.
    Send(arbitrage,
         "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER  NOT NULL PRIMARY KEY, "
         "InstrumentID VARCHAR(128)  NULL,InstrumentName VARCHAR(128)  NULL, ExchangeID VARCHAR(9)  NULL, "
         "ProductID VARCHAR(31)  NULL, InstrumentType INTEGER  NULL,TradeContractCount INTEGER  NULL, "
         "QuoteContractCount INTEGER  NULL, PriceTick FLOAT  NULL, PriceFormat VARCHAR(8)  NULL,"
         "nVolumeMultiple INTEGER  NULL, IsDeleted INTEGER DEFAULT 0 NOT NULL, MainLeg integer default 0, "
         "cmbsource integer default 0, defaultinsert integer default 0, fomula varchar(1024) default '', "
         "ticknum integer default 0, reorder integer default 0, slip double default 0.0, "
         "useslip integer default 0, aboveslipmod integer default 0, ensureaddtick integer default 0, "
         "SendOrderType integer default 0, DeviationType integer default 1, StepLength double default 1.0, "
         "CloseType integer default 0, MarketNumRatio double default 0.5, SingleLegMod integer default 0, "
         "SingleLegModSummary integer default 0, VisibleType integer default 1);",
         R2);
    Send(arbitrage,
         "CREATE TABLE TradeContract ( ID INTEGER  NOT NULL, ParentId INTEGER  NULL, LegIndex INTEGER  NULL, "
         "Rate FLOAT  NULL, Direct INTEGER  NULL, Priority INTEGER  NULL, ordertype integer default 0, "
         "pricetype integer default 0, offset integer default 0, hedge integer default 49, "
         "tick integer default 0);",
         R1);
    Send(arbitrage,
         "CREATE TABLE QuoteContract ( ID INTEGER  NOT NULL, ParentId INTEGER  NULL, LegIndex INTEGER  NULL, "
         "Rate FLOAT  NULL, Direct INTEGER  NULL);",
         R1);

    // The copy, in one transaction over the three tables. A refused row is
    // passed over inside it, so it does not undo the rows before it. Keys and
    // doubles are written in full, so that no copy differs from its row.
    QueryCursor combinations(main, "select * from ArbitrageInstrumentInfo;");
    Send(arbitrage, kBeginTransaction);
    combinations.ForEach([&arbitrage](DbResultSet& row) {
        const std::string insert = Compose(
            "insert into ArbitrageInstrumentInfo values(%lld,%s,%s,%s,%s, %d,%d,%d,%s,%s,%d, "
            "%d,%d,%d,%d,%s,%d,%d,%s,%d,%d,%d,%d,%d,%s,%d,%s,%d,%d,%d);",
            ReadKey(row, 0), SqlLiteral(row.GetString(1)).c_str(), SqlLiteral(row.GetString(2)).c_str(),
            SqlLiteral(row.GetString(3)).c_str(), SqlLiteral(row.GetString(4)).c_str(), row.GetInt(5),
            row.GetInt(6), row.GetInt(7), ExactDoubleSql(row.GetDouble(8)).c_str(),
            SqlLiteral(row.GetString(9)).c_str(), row.GetInt(10), row.GetInt(11), row.GetInt(12), row.GetInt(13),
            row.GetInt(14), SqlLiteral(row.GetString(15)).c_str(), row.GetInt(16), row.GetInt(17),
            ExactDoubleSql(row.GetDouble(18)).c_str(), row.GetInt(19), row.GetInt(20), row.GetInt(21),
            row.GetInt(22), row.GetInt(23), ExactDoubleSql(row.GetDouble(24)).c_str(), row.GetInt(25),
            ExactDoubleSql(row.GetDouble(26)).c_str(), row.GetInt(27), row.GetInt(28), row.GetInt(29));
        Send(arbitrage, insert);
    });
    ForEachRow(main, "select * from TradeContract;", [&arbitrage](DbResultSet& row) {
        const std::string insert =
            Compose("insert into TradeContract values(%lld, %lld, %lld, %s, %d, %d,%d,%d,%d,%d,%d);", ReadKey(row, 0),
                    ReadKey(row, 1), ReadKey(row, 2), ExactDoubleSql(row.GetDouble(3)).c_str(), row.GetInt(4),
                    row.GetInt(5), row.GetInt(6), row.GetInt(7), row.GetInt(8), row.GetInt(9), row.GetInt(10));
        Send(arbitrage, insert);
    });
    ForEachRow(main, "select * from QuoteContract;", [&arbitrage](DbResultSet& row) {
        const std::string insert =
            Compose("insert into QuoteContract values(%lld, %lld, %lld, %s, %d);", ReadKey(row, 0), ReadKey(row, 1),
                    ReadKey(row, 2), ExactDoubleSql(row.GetDouble(3)).c_str(), row.GetInt(4));
        Send(arbitrage, insert);
    });
    Send(arbitrage, kCommitTransaction);

    // The settings columns of combinations, orders and leg records.
    Send(arbitrage, "alter table ArbitrageInstrumentInfo add UseWaitGFD integer default 0;", R1);
    Send(arbitrage, "alter table ArbitrageInstrumentInfo add WaitGFDTick integer default 0;", R1);
    Send(arbitrage, "alter table ArbitrageInstrumentInfo add LastOrderUseGFD integer default 0;", R1);
    Send(arbitrage, "alter table ArbitrageInstrumentInfo add GFDOrderType integer default 0;", R1);
    Send(arbitrage, "alter table ArbitrageInstrumentInfo add EnsureTiems integer default 20;", R1);
    Send(arbitrage, "alter table ArOrder add SendOrderType integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add MainLeg integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add cmbsource integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add reorder integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add slip double default 0.0;", R1);
    Send(arbitrage, "alter table ArOrder add useslip integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add InstrumentType integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add fomula varchar(1024) default '';", R1);
    Send(arbitrage, "alter table ArOrder add aboveslipmod integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add ensureaddtick integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add UseWaitGFD integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add WaitGFDTick integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add LastOrderUseGFD integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add GFDOrderType integer default 0;", R1);
    Send(arbitrage, "alter table ArOrder add EnsureTiems integer default 20;", R1);
    Send(arbitrage, "alter table ArOrderLegInfo add PriceType integer default 0;", R1);
    Send(arbitrage, "alter table ArOrderLegInfo add ContractTick integer default 0;", R1);
    Send(arbitrage, "alter table ArOrderLegInfo add Rate FLOAT  NULL;", R1);
    Send(arbitrage, "alter table ArOrderLegInfo add OrderType integer default 0;", R1);

    // The settings handed down, read from the main database's combinations and
    // trade legs, in one transaction; a refused update is passed over inside it.
    // A temporary index lets each combination's update find its orders without
    // reading them all.
    QueryCursor settings(main,
                         "select CombInstrumentIdentify,SendOrderType,MainLeg,reorder,slip,useslip,aboveslipmod,"
                         "ensureaddtick,cmbsource,defaultinsert,fomula from ArbitrageInstrumentInfo;");
    Send(arbitrage, "CREATE INDEX IF NOT EXISTS dbupgrade_ArOrder_ArId ON ArOrder(ArId);");
    Send(arbitrage, kBeginTransaction);
    settings.ForEach([&arbitrage](DbResultSet& combination) {
        const int sendOrderType = combination.GetInt(1);
        const int defaultInsert = combination.GetInt(9);
        // The orders of a default-insert combination come from no source.
        const int source = defaultInsert == 1 ? 0 : combination.GetInt(8);
        const int instrumentType = OrderInstrumentType(defaultInsert, sendOrderType);
        const std::string update = Compose(
            "update ArOrder set SendOrderType=%d,MainLeg=%d,reorder=%d,slip=%s,useslip=%d,aboveslipmod=%d,"
            "ensureaddtick=%d,cmbsource=%d,InstrumentType=%d,fomula=%s where ArId=%lld;",
            sendOrderType, combination.GetInt(2), combination.GetInt(3),
            ExactDoubleSql(combination.GetDouble(4)).c_str(), combination.GetInt(5), combination.GetInt(6),
            combination.GetInt(7), source, instrumentType, SqlLiteral(combination.GetString(10)).c_str(),
            ReadKey(combination, 0));
        Send(arbitrage, update);
    });
    ForEachRow(main, "select Rate,pricetype,ordertype,tick,ParentId,LegIndex from TradeContract;",
               [&arbitrage](DbResultSet& leg) {
                   const std::string update = Compose(
                       "update ArOrderLegInfo set PriceType=%d,ContractTick = %d,OrderType = %d,Rate = %s "
                       "where ArId=%lld and leg = %lld;",
                       leg.GetInt(1), leg.GetInt(3), leg.GetInt(2), ExactDoubleSql(leg.GetDouble(0)).c_str(),
                       ReadKey(leg, 4), ReadKey(leg, 5));
                   Send(arbitrage, update);
               });
    Send(arbitrage, "DROP INDEX IF EXISTS dbupgrade_ArOrder_ArId;");
    Send(arbitrage, kCommitTransaction);
}

}  // namespace upgrade
