// Step 175: the combination list gets a leading group column; its entries go
// into group 0, "默认", and the old table is kept under its dated name.
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/procedures.h"

namespace upgrade {

void RebuildCombinationList(const Databases& databases) {
    ChainConnection& db = databases.main;

    Send(db, "ALTER TABLE CombInstrumentList RENAME TO _CombInstrumentList_old_20220127;", R1);
    Send(db, "CREATE TABLE CombInstrumentList(GroupID INTEGER,ID INTEGER,ShowIndex INTEGER);", R2);

    // An entry that cannot be copied is passed over; the others are still
    // copied in the same transaction.
    ForEachRowInTransaction(db, "select ID,ShowIndex from _CombInstrumentList_old_20220127;", [&](DbResultSet& row) {
        Send(db, Compose("insert into CombInstrumentList values(0,%lld,%lld);", ReadInteger(row, 0),
                         ReadInteger(row, 1)));
    });

    Send(db, "CREATE TABLE ARINSTRUMENTGROUP(ID INTEGER PRIMARY KEY,GROUPNAME NVARCHAR(256),KEYCODE INTEGER);", R2);
    Send(db, "insert into ARINSTRUMENTGROUP values(0,'默认',0);", R2);
}

}  // namespace upgrade
