#include "chains/arbitrage/arbitrage_chain.h"

#include "chains/arbitrage/steps.h"
#include "chains/common/row_loop.h"
#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

constexpr const char kStoreVersion[] = "update verInfo set ver=%d where idx=0;";
constexpr const char kCreateVersionTable[] = "create table verInfo(idx integer PRIMARY KEY,ver integer);";
constexpr const char kInsertVersionRow[] = "insert into verInfo values(0,0);";

// The stored version; the version table is set up with version 0 when it
// cannot be read, and given its row when it has none.
int32_t ReadOrCreateVersion(DbConnection& db) {
    DbResultSet* cursor = nullptr;
    if (db.Query(kArbitrageVersionQuery, &cursor) != 0) {
        // A failed query means no version table, whatever cursor came back.
        if (cursor != nullptr) cursor->Release();
        if (Send(db, kCreateVersionTable, R10)) Send(db, kInsertVersionRow, R9);
        return 0;
    }
    const std::optional<int32_t> version = TakeFirstRowInteger(cursor);
    if (!version) {
        Send(db, kInsertVersionRow, R9);
        return 0;
    }
    return *version;
}

}  // namespace

const std::vector<Step>& ArbitrageChainSteps() {
    static const std::vector<Step> steps = ArbitrageStepsFrom0To43();
    return steps;
}

void RunArbitrageChain(const Databases& databases) {
    DbConnection& db = databases.arbitrage;
    const int32_t version = ReadOrCreateVersion(db);
    if (!RunSteps(ArbitrageChainSteps(), version, databases, {ChainDatabase::Arbitrage, kStoreVersion})) return;
    Send(db, Compose(kStoreVersion, kArbitrageDatabaseVersion), R8);
}

}  // namespace upgrade
