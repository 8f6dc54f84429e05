#include "chains/main/name_position_map.h"

#include "chains/common/row_loop.h"

namespace upgrade {

std::optional<NamePositions> ReadNamePositions(DbConnection& connection, const char* query, const char* markedName,
                                               int& markedIdx) {
    NamePositions positions;
    const bool read = ForEachRow(connection, query, [&](DbResultSet& row) {
        const char* text = row.GetString(0);
        if (text == nullptr) return;
        const std::string name = text;
        const int idx = row.GetInt(1);
        positions.emplace(name, idx);
        if (name == markedName) markedIdx = idx;
    });
    if (!read) return std::nullopt;
    return positions;
}

}  // namespace upgrade
