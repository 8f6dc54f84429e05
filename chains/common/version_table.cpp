#include "chains/common/version_table.h"

#include "chains/common/row_loop.h"

namespace upgrade {

VersionTable AskVersionTable(DbConnection& db) {
    DbResultSet* cursor = nullptr;
    const int result = db.Query(kVersionTableQuery, &cursor);
    const std::optional<int32_t> count = TakeFirstRowInteger(cursor);
    if (result != 0 || !count) return VersionTable::Unreadable;
    return *count == 0 ? VersionTable::Absent : VersionTable::UnknownLayout;
}

std::optional<VersionTable> VersionQueryRefusal(DbConnection& db, const char* versionQuery) {
    DbResultSet* cursor = nullptr;
    const int result = db.Query(versionQuery, &cursor);
    if (cursor != nullptr) cursor->Release();
    if (result == 0) return std::nullopt;
    return AskVersionTable(db);
}

}  // namespace upgrade
