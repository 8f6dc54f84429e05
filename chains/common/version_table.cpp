#include "chains/common/version_table.h"

#include "chains/common/row_loop.h"

namespace upgrade {

VersionTable AskVersionTable(DbConnection& db, const std::function<bool()>& versionQueryAnswers) {
    DbResultSet* cursor = nullptr;
    const int result = db.Query(kVersionTableQuery, &cursor);
    const std::optional<int32_t> count = TakeFirstRowInteger(cursor);
    if (result != 0 || !count) return VersionTable::Unreadable;
    if (*count == 0) return VersionTable::Absent;
    return versionQueryAnswers() ? VersionTable::Readable : VersionTable::UnknownLayout;
}

}  // namespace upgrade
