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

}  // namespace upgrade
