// Step 32: the combination definitions move into the arbitrage database.
// The combinations and their trade and quote legs are copied from the main
// database, and each combination's trading settings are handed down to its
// stored orders and each trade leg's to the matching leg records. Queries
// read the main database; everything written goes to the arbitrage database.
#include <optional>

#include "chains/arbitrage/procedures.h"
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

// The instrument type of a combination's orders: 1 for a default-insert
// combination, otherwise by how the combination sends its orders.
long long OrderInstrumentType(long long defaultInsert, long long sendOrderType) {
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
    ChainConnection& main = databases.main;
    ChainConnection& arbitrage = databases.arbitrage;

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
            "insert into ArbitrageInstrumentInfo values(%lld,%s,%s,%s,%s, %lld,%lld,%lld,%s,%s,%lld, "
            "%lld,%lld,%lld,%lld,%s,%lld,%lld,%s,%lld,%lld,%lld,%lld,%lld,%s,%lld,%s,%lld,%lld,%lld);",
            ReadInteger(row, 0), SqlLiteral(row.GetString(1)).c_str(), SqlLiteral(row.GetString(2)).c_str(),
            SqlLiteral(row.GetString(3)).c_str(), SqlLiteral(row.GetString(4)).c_str(), ReadInteger(row, 5),
            ReadInteger(row, 6), ReadInteger(row, 7), ExactDoubleSql(row.GetDouble(8)).c_str(),
            SqlLiteral(row.GetString(9)).c_str(), ReadInteger(row, 10), ReadInteger(row, 11), ReadInteger(row, 12),
            ReadInteger(row, 13), ReadInteger(row, 14), SqlLiteral(row.GetString(15)).c_str(), ReadInteger(row, 16),
            ReadInteger(row, 17), ExactDoubleSql(row.GetDouble(18)).c_str(), ReadInteger(row, 19),
            ReadInteger(row, 20), ReadInteger(row, 21), ReadInteger(row, 22), ReadInteger(row, 23),
            ExactDoubleSql(row.GetDouble(24)).c_str(), ReadInteger(row, 25), ExactDoubleSql(row.GetDouble(26)).c_str(),
            ReadInteger(row, 27), ReadInteger(row, 28), ReadInteger(row, 29));
        Send(arbitrage, insert);
    });
    ForEachRow(main, "select * from TradeContract;", [&arbitrage](DbResultSet& row) {
        const std::string insert =
            Compose("insert into TradeContract values(%lld, %lld, %lld, %s, %lld, %lld,%lld,%lld,%lld,%lld,%lld);",
                    ReadInteger(row, 0), ReadInteger(row, 1), ReadInteger(row, 2),
                    ExactDoubleSql(row.GetDouble(3)).c_str(), ReadInteger(row, 4), ReadInteger(row, 5),
                    ReadInteger(row, 6), ReadInteger(row, 7), ReadInteger(row, 8), ReadInteger(row, 9),
                    ReadInteger(row, 10));
        Send(arbitrage, insert);
    });
    ForEachRow(main, "select * from QuoteContract;", [&arbitrage](DbResultSet& row) {
        const std::string insert =
            Compose("insert into QuoteContract values(%lld, %lld, %lld, %s, %lld);", ReadInteger(row, 0),
                    ReadInteger(row, 1), ReadInteger(row, 2), ExactDoubleSql(row.GetDouble(3)).c_str(),
                    ReadInteger(row, 4));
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
    // A combination or leg with no key has no update that would change its
    // own orders or leg records alone: it is passed over.
    KeylessRows combinationsWithoutIdentifier("ArbitrageInstrumentInfo", "CombInstrumentIdentify");
    settings.ForEach([&](DbResultSet& combination) {
        const std::optional<long long> identifier = ReadMatchKey(combination, 0);
        if (!identifier) {
            combinationsWithoutIdentifier.Count();
            return;
        }
        const long long sendOrderType = ReadInteger(combination, 1);
        const long long defaultInsert = ReadInteger(combination, 9);
        // The orders of a default-insert combination come from no source.
        const long long source = defaultInsert == 1 ? 0 : ReadInteger(combination, 8);
        const long long instrumentType = OrderInstrumentType(defaultInsert, sendOrderType);
        const std::string update = Compose(
            "update ArOrder set SendOrderType=%lld,MainLeg=%lld,reorder=%lld,slip=%s,useslip=%lld,"
            "aboveslipmod=%lld,ensureaddtick=%lld,cmbsource=%lld,InstrumentType=%lld,fomula=%s where ArId=%lld;",
            sendOrderType, ReadInteger(combination, 2), ReadInteger(combination, 3),
            ExactDoubleSql(combination.GetDouble(4)).c_str(), ReadInteger(combination, 5),
            ReadInteger(combination, 6), ReadInteger(combination, 7), source, instrumentType,
            SqlLiteral(combination.GetString(10)).c_str(), *identifier);
        Send(arbitrage, update);
    });
    KeylessRows legsWithoutParent("TradeContract", "ParentId");
    KeylessRows legsWithoutIndex("TradeContract", "LegIndex");
    ForEachRow(main, "select Rate,pricetype,ordertype,tick,ParentId,LegIndex from TradeContract;",
               [&](DbResultSet& leg) {
                   const std::optional<long long> parent = ReadMatchKey(leg, 4);
                   const std::optional<long long> index = ReadMatchKey(leg, 5);
                   if (!parent) {
                       legsWithoutParent.Count();
                       return;
                   }
                   if (!index) {
                       legsWithoutIndex.Count();
                       return;
                   }
                   const std::string update = Compose(
                       "update ArOrderLegInfo set PriceType=%lld,ContractTick = %lld,OrderType = %lld,Rate = %s "
                       "where ArId=%lld and leg = %lld;",
                       ReadInteger(leg, 1), ReadInteger(leg, 3), ReadInteger(leg, 2),
                       ExactDoubleSql(leg.GetDouble(0)).c_str(), *parent, *index);
                   Send(arbitrage, update);
               });
    Send(arbitrage, "DROP INDEX IF EXISTS dbupgrade_ArOrder_ArId;");
    Send(arbitrage, kCommitTransaction);
    combinationsWithoutIdentifier.Report();
    legsWithoutParent.Report();
    legsWithoutIndex.Report();
}

}  // namespace upgrade
