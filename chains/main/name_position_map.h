// The column layout of one client list read into a map from column name to
// position, as the procedures that move a list's columns need it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "library/vemradb.h"

namespace upgrade {

// Column name (GBK bytes) to `idx`, ordered by the names' bytes as unsigned
// values, a prefix first; a name read twice keeps the first row's `idx`.
using NamePositionMap = std::map<std::string, long long>;

struct NamePositions {
    NamePositionMap positions;
    // The `idx` of the last row read whose name is the marked name, if any.
    std::optional<long long> marked;
};

// Reads `query` (name in column 0, `idx` in column 1, in full). A row whose name is
// NULL is passed over. Gives std::nullopt when the query failed or gave no
// cursor.
std::optional<NamePositions> ReadNamePositions(DbConnection& connection, const char* query,
                                               std::string_view markedName);

}  // namespace upgrade
