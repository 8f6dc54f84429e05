#include "chains/arbitrage/arbitrage_chain.h"

#include "chains/arbitrage/steps.h"
#include "chains/common/console.h"
#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "driver/connection_slots.h"

namespace upgrade {
namespace {

constexpr const char kCreateVersionTable[] = "create table verInfo(idx integer PRIMARY KEY,ver integer);";
constexpr const char kInsertVersionRow[] = "insert into verInfo values(0,0);";
// Step 0: the position table that steps 1 to 3 extend.
constexpr const char kCreatePositionTable[] =
    "create table arpos(objid integer,instrument1 varchar(30),instrument2 varchar(30),buyvol1 integer,sellvol1 "
    "integer,buyvol2 integer,sellvol2 integer,avgprice1 float,avgprice2 float);";

// The stored version; the version table is set up with version 0 when it
// cannot be read, and given its row when it has none.
int32_t ReadOrCreateVersion(DbConnection& db) {
    DbResultSet* cursor = nullptr;
    if (db.Query("select ver from verInfo where idx=0;", &cursor) != 0) {
        if (cursor != nullptr) cursor->Release();
        if (Send(db, kCreateVersionTable, R10)) Send(db, kInsertVersionRow, R9);
        return 0;
    }
    if (cursor == nullptr || cursor->IsEof()) {
        if (cursor != nullptr) cursor->Release();
        Send(db, kInsertVersionRow, R9);
        return 0;
    }
    const int32_t version = cursor->GetInt(0);
    cursor->Release();
    return version;
}

}  // namespace

void RunArbitrageChain() {
    DbConnection& db = ArbitrageDatabase();
    bool success = true;
    const int32_t version = ReadOrCreateVersion(db);
    if (version <= 0 && !Send(db, kCreatePositionTable, R9)) success = false;
    static const std::vector<Step> steps = ArbitrageSteps();
    if (!RunSteps(steps, version, [&db](Target) -> DbConnection& { return db; })) success = false;
    if (!success) return;
    const std::string stamp = Compose("update verInfo set ver=%d where idx=0;", kArbitrageDatabaseVersion);
    Send(db, stamp.c_str(), R8);
}

}  // namespace upgrade
