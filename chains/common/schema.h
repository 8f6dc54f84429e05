// What a database holds, read against its layout with queries only: the
// table list, then "pragma table_info" for each layout table there; and
// which of its default rows it holds, one query for each table of them.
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
    std::string type;  // as declared, spelled as written
    std::optional<std::string> defaultValue;  // as written; nothing without one
};

struct SchemaTable {
    std::string name;
    // Read for the layout's tables, and for another table when a refused
    // statement asks.
    std::vector<SchemaColumn> columns;
    bool columnsRead = false;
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
// by its name, a column of a table that is there as "TABLE.COLUMN", and a
// column a step adds that is there with another affinity or default as
// "TABLE.COLUMN is ..., not ..." (in the messages' language, a blank after
// the name). Tables in `leftOut` are passed over.
std::vector<std::string> LayoutGaps(const Layout& layout, const Schema& schema,
                                    const std::vector<std::string>& leftOut = {});

// The first step that makes a table or column the schema lacks of
// `layout`; 0 when it lacks none.
int FirstStepOfTheGaps(const Layout& layout, const Schema& schema);

// The layout's tables that no step creates and the schema lacks: only the
// client makes them.
std::vector<std::string> ClientOnlyTables(const Layout& layout, const Schema& schema);

// The engine's affinity for a declared type.
Affinity TypeAffinity(std::string_view declaredType);

// Which default rows the database lacks, as "TABLE lacks N of its M default
// rows" (or "lacks TABLE with its M default rows") in the order given;
// nothing when a table's rows could not be read. One query per table: its key columns, or
// its row count for a table without a key.
struct DefaultRowGap {
    const char* table;
    std::string text;
};
std::optional<std::vector<DefaultRowGap>> DefaultRowGaps(DbConnection& db, const std::vector<DefaultRows>& defaults,
                                                         const Schema& schema);

// The schema's table of that name in any case; null when there is none.
const SchemaTable* FindTable(const Schema& schema, std::string_view name);
SchemaTable* FindTable(Schema& schema, std::string_view name);

// Reads the table's columns with "pragma table_info", naming it as
// `askedAs` spells it; false when refused.
bool ReadColumns(DbConnection& db, SchemaTable& table, std::string_view askedAs);

// Whether the table has a column of that name in any case.
bool HasColumn(const SchemaTable& table, std::string_view name);

}  // namespace upgrade
