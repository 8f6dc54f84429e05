#include "chains/arbitrage/arbitrage_chain.h"

#include <variant>

#include "chains/arbitrage/steps.h"
#include "chains/common/row_loop.h"
#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/common/version_table.h"

namespace upgrade {
namespace {

constexpr const char kStoreVersion[] = "update verInfo set ver=%d where idx=0;";
constexpr const char kCreateVersionTable[] = "create table verInfo(idx integer PRIMARY KEY,ver integer);";
constexpr const char kInsertVersionRow[] = "insert into verInfo values(0,0);";

struct StoredVersion {
    int64_t version;
    // False when the version table is not there and could not be created.
    bool recordsProgress;
};

// The stored version; the version table is set up with version 0 when it is
// not there, and given its row when it has none. A version table that is
// there but cannot be read is given back as the catalogue describes it.
std::variant<StoredVersion, VersionTable> ReadOrCreateVersion(ChainConnection& db) {
    ArbitrageVersionRead read = ReadArbitrageVersion(db);
    if (read.refused) {
        const VersionTable table = AskVersionTable(db, [&] {
            read = ReadArbitrageVersion(db);
            return !read.refused;
        });
        if (table == VersionTable::Absent) {
            const bool created = Send(db, kCreateVersionTable, R10);
            if (created) Send(db, kInsertVersionRow, R9);
            return StoredVersion{0, created};
        }
        if (table != VersionTable::Readable) return table;
    }
    if (!read.version) {
        Send(db, kInsertVersionRow, R9);
        return StoredVersion{0, true};
    }
    return StoredVersion{*read.version, true};
}

}  // namespace

ArbitrageVersionRead ReadArbitrageVersion(DbConnection& db) {
    DbResultSet* cursor = nullptr;
    ArbitrageVersionRead read;
    read.refused = db.Query(kArbitrageVersionQuery, &cursor) != 0;
    if (read.refused) {
        if (cursor != nullptr) cursor->Release();
        return read;
    }
    read.version = TakeFirstRowInteger(cursor);
    return read;
}

const std::vector<Step>& ArbitrageChainSteps() {
    static const std::vector<Step> steps = ArbitrageStepsFrom0To43();
    return steps;
}

ArbitrageOutcome RunArbitrageChain(const Databases& databases, DiskRoom& room, Progress& progress) {
    ChainConnection& db = databases.arbitrage;
    const std::variant<StoredVersion, VersionTable> stored = ReadOrCreateVersion(db);
    if (const VersionTable* table = std::get_if<VersionTable>(&stored)) return *table;
    const StoredVersion& from = std::get<StoredVersion>(stored);
    const Chain chain{ChainDatabase::Arbitrage, "VarUruzuvozi.dat", kStoreVersion, kArbitrageDatabaseVersion,
                      from.recordsProgress};
    const StepsOutcome outcome = RunSteps(ArbitrageChainSteps(), from.version, databases, chain, room, progress);
    if (outcome.stop) return *outcome.stop;
    if (!outcome.flagKept) return ArbitrageRanThrough{};
    const bool stamped = Send(db, Compose(kStoreVersion, kArbitrageDatabaseVersion), R8);
    return ArbitrageRanThrough{stamped || outcome.finalVersionRecorded};
}

}  // namespace upgrade
