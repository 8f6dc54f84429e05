// Step 28: the grid strategy tables in their new layout. The orders are
// rebuilt keeping one per instrument, the order records start anew, and the
// old tables stay under their dated names.
#include "chains/arbitrage/procedures.h"
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {

void RebuildGridStrategyOrders(const Databases& databases) {
    ChainConnection& db = databases.arbitrage;
    // The dated suffix has nine digits, "202101229": it is the name the
    // client's own upgrade gave these tables, and later releases may look for
    // it; it must not be "corrected" to a date.
    Send(db, "ALTER TABLE GridStrategyOrder RENAME TO _GridStrategyOrder_old_202101229;", R1);
    Send(db,
         "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue integer,"
         "SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Instrument varchar(128),"
         "ArSetName varchar(200),bContinuous integer,TriggerType integer,nMaxNum integer,bOpen integer,"
         "bLossClosePos integer,bBeforeClose integer,bParker integer)",
         R2);

    // One order per instrument; the new columns, and nMaxNum, start at 0. A
    // refused order is passed over inside the one transaction.
    ForEachRowInTransaction(
        db,
        "select StrategyOrderId,CircleNum,BuyVolue,SellVolue,LossVolue,Offset,PriceType,Instrument,"
        "ArSetName,bContinuous,TriggerType from _GridStrategyOrder_old_202101229 group by Instrument;",
        [&db](DbResultSet& order) {
            const std::string insert =
                Compose("insert into GridStrategyOrder values(%lld,%lld,%lld,%lld,%lld,%lld,%lld,%s,%s,%lld,%lld,"
                        "0,0,0,0,0);",
                        ReadInteger(order, 0), ReadInteger(order, 1), ReadInteger(order, 2), ReadInteger(order, 3),
                        ReadInteger(order, 4), ReadInteger(order, 5), ReadInteger(order, 6),
                        SqlLiteral(order.GetString(7)).c_str(), SqlLiteral(order.GetString(8)).c_str(),
                        ReadInteger(order, 9), ReadInteger(order, 10));
            Send(db, insert);
        });

    Send(db, "ALTER TABLE GridStrategyOrderInfo RENAME TO _GridStrategyOrderInfo_old_202101229;", R1);
    Send(db,
         "CREATE TABLE GridStrategyOrderInfo(StrategyOrderId integer,Id integer,ArSetName varchar(200),"
         "AccountId varchar(100),Instrument varchar(128),OrderOffset integer,OrderHedge integer,Status integer,"
         "OrderPrice double,OrderVolume integer,CircleNum integer,TradeVolume integer,fComission double,"
         "fProfit double,InsetOrderDate integer,Offset integer,BuyVolue integer,SellVolue integer,"
         "PriceType integer,LossVolue integer,MsgDetail varchar(256),ValidDate integer)",
         R2);
    Send(db,
         "CREATE TABLE GridStrategyOrderPosData(StrategyOrderId integer,Id integer,AllTradeNum integer,"
         "Tradenum integer,BuyTradeNum integer,SellTradeNum integer,BuyAvgPrice double,SellAvgPrice double,"
         "BuyOpenNum integer,SellOpenNum integer,BuyCloseNum integer,SellCloseNum integer,fComission double,"
         "fProfit double,ValidDate integer)",
         R2);
    Send(db,
         "CREATE TABLE GridStrategyArOrderDetail(StrategyOrderId integer,Id integer,ArID integer,ArOrderId integer,"
         "ValidDate integer)",
         R2);
    Send(db, "delete from GridStrategyOrderInfo;", R2);
    Send(db, "delete from GridStrategyOrderDetail;", R2);
    Send(db, "delete from GridStrategyTradeDetail;", R2);
    Send(db, "ALTER TABLE GridStrategyTradeDetail ADD tradeidTwo varchar(32) Default '';", R2);
    Send(db, "ALTER TABLE GridStrategyTradeDetail ADD instrumentIdTwo varchar(128) Default '';", R2);
}

}  // namespace upgrade
