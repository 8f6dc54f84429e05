#include "chains/common/version_table.h"

#include "chains/common/row_loop.h"

namespace upgrade {

VersionTable AskVersionTable(DbConnection& db, const std::function<bool()>& versionQueryAnswers) {
    const std::optional<int64_t> count = QueryFirstInteger(db, kVersionTableQuery);
    if (!count) return VersionTable::Unreadable;
    if (*count == 0) return VersionTable::Absent;
    return versionQueryAnswers() ? VersionTable::Readable : VersionTable::UnknownLayout;
}

VersionTable FindVersionTable(DbConnection& db, const std::function<bool()>& versionQueryAnswers) {
    if (versionQueryAnswers()) return VersionTable::Readable;
    return AskVersionTable(db, versionQueryAnswers);
}

}  // namespace upgrade
