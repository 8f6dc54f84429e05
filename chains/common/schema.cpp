#include "chains/common/schema.h"

#include <algorithm>

#include "chains/common/row_loop.h"
#include "chains/common/sql_tokens.h"

namespace upgrade {
namespace {

// The layout's tables, each once, as its first entry spells it.
std::vector<const char*> LayoutTables(const Layout& layout) {
    std::vector<const char*> tables;
    for (const LayoutEntry& entry : layout) {
        if (std::none_of(tables.begin(), tables.end(), [&](const char* t) { return SameName(t, entry.table); })) {
            tables.push_back(entry.table);
        }
    }
    return tables;
}

}  // namespace

const SchemaTable* FindTable(const Schema& schema, std::string_view name) {
    for (const SchemaTable& table : schema.tables) {
        if (SameName(table.name, name)) return &table;
    }
    return nullptr;
}

bool HasColumn(const SchemaTable& table, std::string_view name) {
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [&](const SchemaColumn& column) { return SameName(column.name, name); });
}

Schema ReadSchema(DbConnection& db, const Layout& layout) {
    Schema schema;
    const bool listed = ForEachRow(db, kTableListQuery, [&](DbResultSet& row) {
        const char* name = row.GetString(0);
        if (name != nullptr) schema.tables.push_back({name, {}});
    });
    if (!listed) return schema;
    for (const char* name : LayoutTables(layout)) {
        const auto table = std::find_if(schema.tables.begin(), schema.tables.end(),
                                        [&](const SchemaTable& t) { return SameName(t.name, name); });
        if (table == schema.tables.end()) continue;
        const std::string query = std::string("pragma table_info('") + name + "');";
        const bool answered = ForEachRow(db, query.c_str(), [&](DbResultSet& row) {
            const char* column = row.GetString(1);
            if (column != nullptr) table->columns.push_back({column, row.GetInt(5)});
        });
        if (!answered) return schema;
    }
    schema.read = true;
    return schema;
}

std::vector<std::string> LayoutGaps(const Layout& layout, const Schema& schema) {
    std::vector<std::string> gaps;
    const auto add = [&](std::string gap) {
        if (std::none_of(gaps.begin(), gaps.end(), [&](const std::string& g) { return SameName(g, gap); })) {
            gaps.push_back(std::move(gap));
        }
    };
    for (const LayoutEntry& entry : layout) {
        const SchemaTable* table = FindTable(schema, entry.table);
        if (table == nullptr) {
            // The first spelling stands for the table.
            for (const char* name : LayoutTables(layout)) {
                if (SameName(name, entry.table)) add(name);
            }
            continue;
        }
        for (const char* column : entry.columns) {
            if (!HasColumn(*table, column)) add(std::string(entry.table) + "." + column);
        }
    }
    return gaps;
}

}  // namespace upgrade
