/*
 * Reads a list's column names and positions in one pass over a query, and notes separately where
 * one marked column stands. Callers get the finished layout, so they can update the same table
 * afterwards without an open cursor of this query.
 */
#include "chains/main/name_position_map.h"

#include "chains/common/row_loop.h"

namespace upgrade {

// Duplicate names are treated in two ways: if the marked name is read with 3 and later with 7,
// `positions` keeps 3 while `marked` ends as 7.
std::optional<NamePositions> ReadNamePositions(DbConnection& connection, const char* query,
                                               std::string_view markedName) {
    NamePositions layout;
    const bool read = ForEachRow(connection, query, [&](DbResultSet& row) {
        const char* name = row.GetString(0);
        // A std::string cannot be built from a null pointer, so the row is left before the name is
        // used. The return ends only this row's callback; reading goes on.
        if (name == nullptr) return;
        const int idx = row.GetInt(1);
        // Does nothing when the name is already present, which is what keeps the first row's
        // position.
        layout.positions.try_emplace(name, idx);
        if (name == markedName) layout.marked = idx;
    });
    // A failed query is kept apart from one without rows: the latter gives a layout with an empty
    // map and no marked position, and callers go on with it.
    if (!read) return std::nullopt;
    return layout;
}

}  // namespace upgrade
