#include "chains/main/name_position_map.h"

#include <string>

#include "chains/common/row_loop.h"

namespace upgrade {

std::optional<NamePositions> ReadNamePositions(DbConnection& connection, const char* query,
                                               std::string_view markedName) {
    NamePositions layout;
    const bool read = ForEachRow(connection, query, [&](DbResultSet& row) {
        const char* stored = row.GetString(0);
        if (stored == nullptr) return;
        // Taken before `idx` is read through its text, which a library may
        // give in the same buffer.
        const std::string name = stored;
        const long long idx = ReadInteger(row, 1);
        layout.positions.try_emplace(name, idx);
        if (name == markedName) layout.marked = idx;
    });
    if (!read) return std::nullopt;
    return layout;
}

}  // namespace upgrade
