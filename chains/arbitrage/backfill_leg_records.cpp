// Step 23: the per-leg records of arbitrage orders. Every stored order gets
// a record for each of its two legs, taken from the leg settings the order
// carries in its own columns.
#include "chains/arbitrage/procedures.h"
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {

void BackfillLegRecords(const Databases& databases) {
    ChainConnection& db = databases.arbitrage;
    Send(db,
         "CREATE TABLE ArOrderLegInfo(ArID integer,OrderID integer,leg integer,Offset integer,hedge integer,"
         "direct integer,investorid varchar(64),ValidData integer);",
         R2);
    Send(db, "CREATE INDEX ArOrderLegInfoIndex ON ArOrderLegInfo (ArID,OrderID,leg,investorid)", R2);

    // A leg record that is refused is passed over; the others stay in the
    // one transaction, so a refusal does not undo the records before it.
    ForEachRowInTransaction(
        db, "select ArId,id,Offset,LegNum,ValidDate,InvestorId,Hedge,Hedge1,investor2,AutoOffset from ArOrder;",
        [&db](DbResultSet& order) {
            const long long arId = ReadInteger(order, 0);
            const long long id = ReadInteger(order, 1);
            const long long validDate = ReadInteger(order, 4);
            // An order whose offset is chosen automatically records the flag '7'.
            const int offset = ReadInteger(order, 9) == 1 ? '7' : FlagCode(order.GetString(2));
            const std::string firstLeg =
                Compose("insert into ArOrderLegInfo values(%lld,%lld,0,%d,%d,1,%s,%lld);", arId, id, offset,
                        FlagCode(order.GetString(6)), SqlLiteral(order.GetString(5)).c_str(), validDate);
            Send(db, firstLeg);
            const std::string secondLeg =
                Compose("insert into ArOrderLegInfo values(%lld,%lld,1,%d,%d,-1,%s,%lld);", arId, id, offset,
                        FlagCode(order.GetString(7)), SqlLiteral(order.GetString(8)).c_str(), validDate);
            Send(db, secondLeg);
        });
}

}  // namespace upgrade
