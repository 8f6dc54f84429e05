// The layout of one client list read into a map from column name to position,
// for the steps that move a list's columns by name.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "driver/vemradb.h"

namespace upgrade {

// Column name (GBK bytes as stored) to its idx, ordered by the names' bytes
// as unsigned values, a prefix before the longer name.
using NamePositions = std::map<std::string, int>;

// Reads the rows of `query` (name, idx). A name read twice keeps the idx of
// its first row; rows whose name is NULL are passed over. `markedIdx` becomes
// the idx of the last row named `markedName` and keeps its value when no row
// is. Gives std::nullopt when the query failed or gave no cursor.
std::optional<NamePositions> ReadNamePositions(DbConnection& connection, const char* query, const char* markedName,
                                               int& markedIdx);

}  // namespace upgrade
