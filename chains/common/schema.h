// What a database holds, read against its layout with queries only: the
// table list, then "pragma table_info" for each layout table there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chains/common/layout.h"
#include "library/vemradb.h"

namespace upgrade {

inline constexpr char kTableListQuery[] = "select name from sqlite_master where type='table';";

struct SchemaColumn {
    std::string name;
    int primaryKey;  // its place in the primary key from 1; 0 when not in it
};

struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;  // read for the layout's tables only
};

// What a database holds, as far as its layout asks.
struct Schema {
    // False when the table list or a table's columns could not be read.
    bool read = false;
    std::vector<SchemaTable> tables;
    // The database's indexes, asked only for a refused index of its own.
    std::optional<std::vector<std::string>> indexes;
};

Schema ReadSchema(DbConnection& db, const Layout& layout);

// What of `layout` the schema lacks, in layout order, each once: a table
// by its name, a column of a table that is there as "TABLE.COLUMN".
std::vector<std::string> LayoutGaps(const Layout& layout, const Schema& schema);

// The schema's table of that name in any case; null when there is none.
const SchemaTable* FindTable(const Schema& schema, std::string_view name);

// Whether the table has a column of that name in any case.
bool HasColumn(const SchemaTable& table, std::string_view name);

}  // namespace upgrade
