// The row loop of the procedures: query, visit every row, release the cursor.
#pragma once

#include <functional>

#include "driver/vemradb.h"

namespace upgrade {

// Runs `query` on `connection` and calls `visit` once per row, in order, then
// releases the cursor. Gives false, having visited nothing, when the query
// failed or gave no cursor.
bool ForEachRow(DbConnection& connection, const char* query, const std::function<void(DbResultSet& row)>& visit);

// As ForEachRow, with "Begin Transaction;" sent once the query has given its
// cursor and "Commit Transaction;" after the cursor is released; neither
// result is looked at. A failed query sends neither.
bool ForEachRowInTransaction(DbConnection& connection, const char* query,
                             const std::function<void(DbResultSet& row)>& visit);

}  // namespace upgrade
