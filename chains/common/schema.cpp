/*
 * Compares a database with the layout and default rows a release expects, and words each
 * difference for the user. A schema is read first: the list of tables, then the columns of those
 * the layout names. The comparisons then work on that schema in memory, except the one for default
 * rows, which queries the database again. Names are matched through SameName throughout. None of
 * the comparisons looks at the schema's `read` flag, so a caller has to check it first: tables or
 * columns that could not be read would otherwise count as gaps.
 */
#include "chains/common/schema.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "chains/common/row_loop.h"
#include "chains/common/sql_tokens.h"
#include "console/messages.h"

namespace upgrade {
namespace {

// The layout's tables, each once, as its first entry spells it.
std::vector<const char*> LayoutTables(const Layout& layout) {
    // Kept in layout order, so the first spelling wins and later entries for the same table add
    // nothing.
    std::vector<const char*> tables;
    for (const LayoutEntry& entry : layout) {
        if (std::none_of(tables.begin(), tables.end(), [&](const char* t) { return SameName(t, entry.table); })) {
            tables.push_back(entry.table);
        }
    }
    return tables;
}

bool Contains(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

// A default as written, without the quotes of a text literal.
std::string Unquoted(std::string_view value) {
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

std::optional<double> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // Text counts as a number only when strtod uses all of it: "10" does, "10 days" does not and
    // is compared as text.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return number;
}

// Defaults agree by value: 0, '0' and 0.0 are the same default.
bool SameDefault(const char* expected, const std::optional<std::string>& stored) {
    // No default agrees only with no default; it is not the same as a default of 0 or of empty
    // text.
    if (expected == nullptr || !stored) return expected == nullptr && !stored;
    const std::string a = Unquoted(expected);
    const std::string b = Unquoted(*stored);
    const std::optional<double> x = Number(a);
    const std::optional<double> y = Number(b);
    // With '0' expected and 0.0 stored, the quotes go first, both read as zero and the defaults
    // agree. When either side is not a number the unquoted texts must match exactly, case
    // included.
    if (x && y) return *x == *y;
    return a == b;
}

const char* AffinityName(Affinity affinity) {
    switch (affinity) {
        case Affinity::Integer: return "integer";
        case Affinity::Text: return "text";
        case Affinity::Blob: return "blob";
        case Affinity::Real: return "real";
        case Affinity::Numeric: return "numeric";
    }
    return "";
}

std::string DefaultText(const std::optional<std::string_view>& value) {
    return value ? Text(Message::kColumnDefault, {*value}) : Text(Message::kColumnNoDefault);
}

const SchemaColumn* FindColumn(const SchemaTable& table, std::string_view name) {
    for (const SchemaColumn& column : table.columns) {
        if (SameName(column.name, name)) return &column;
    }
    return nullptr;
}

// How the column `name` a step adds differs from what the step makes;
// empty when it agrees. A step that declares no type accepts any. The text
// holds a blank after the name, which a name alone never does.
std::string ColumnDifference(const std::string& name, const LayoutColumn& expected, const SchemaColumn& stored) {
    // `expected.affinity` must be set here; LayoutGaps calls this only for columns that carry one.
    // The stored type is compared by affinity, so a column declared "int" agrees with one declared
    // "INTEGER".
    const bool sameAffinity = *expected.affinity == Affinity::Blob || TypeAffinity(stored.type) == *expected.affinity;
    const bool sameDefault = !expected.defaultFixed || SameDefault(expected.defaultValue, stored.defaultValue);
    if (sameAffinity && sameDefault) return {};
    const std::string type = stored.type.empty() ? Text(Message::kColumnWithoutAType) : stored.type;
    // A default taken from the user's settings has no expected value to show, so the message names
    // the types alone.
    if (!expected.defaultFixed) {
        return Text(Message::kColumnTypeDiffers, {name, type, AffinityName(*expected.affinity)});
    }
    const auto expectedDefault =
        expected.defaultValue != nullptr ? std::optional<std::string_view>(expected.defaultValue) : std::nullopt;
    return Text(Message::kColumnTypeOrDefaultDiffers,
                {name, type, DefaultText(stored.defaultValue), AffinityName(*expected.affinity),
                 DefaultText(expectedDefault)});
}

bool CreatedByAStep(const Layout& layout, std::string_view table) {
    // Only an entry that makes the table counts; one that adds columns needs the table to be there
    // already.
    return std::any_of(layout.begin(), layout.end(), [&](const LayoutEntry& entry) {
        return entry.made == LayoutEntry::Made::Table && SameName(entry.table, table);
    });
}

}  // namespace

Affinity TypeAffinity(std::string_view declaredType) {
    // ASCII alone, as the engine reads a type's name.
    std::string upper(declaredType);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // The order of these tests decides for a type that matches several: "POINT TEXT" holds INT and
    // is Integer, although it also holds TEXT. A type that matches none, such as "datetime", ends
    // as Numeric.
    if (Contains(upper, "INT")) return Affinity::Integer;
    if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT")) return Affinity::Text;
    if (upper.empty() || Contains(upper, "BLOB")) return Affinity::Blob;
    if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

const SchemaTable* FindTable(const Schema& schema, std::string_view name) {
    for (const SchemaTable& table : schema.tables) {
        if (SameName(table.name, name)) return &table;
    }
    return nullptr;
}

SchemaTable* FindTable(Schema& schema, std::string_view name) {
    // as_const picks the const overload; without it this function would call itself without end.
    // The cast only takes off the const added here, as the caller's schema is not const.
    return const_cast<SchemaTable*>(FindTable(std::as_const(schema), name));
}

bool HasColumn(const SchemaTable& table, std::string_view name) {
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [&](const SchemaColumn& column) { return SameName(column.name, name); });
}

bool ReadColumns(DbConnection& db, SchemaTable& table, std::string_view askedAs) {
    const std::string query = "pragma table_info('" + std::string(askedAs) + "');";
    // Emptied first, so that reading a table again replaces its columns instead of doubling them.
    table.columns.clear();
    table.columnsRead = ForEachRow(db, query.c_str(), [&](DbResultSet& row) {
        const char* column = row.GetString(1);
        if (column == nullptr) return;
        const char* type = row.GetString(2);
        const char* defaultValue = row.GetString(4);
        table.columns.push_back({column, row.GetInt(5), type != nullptr ? type : "",
                                 defaultValue != nullptr ? std::optional<std::string>(defaultValue) : std::nullopt});
    });
    return table.columnsRead;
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
        // A table that is not there is no read failure; LayoutGaps reports it later.
        if (table == schema.tables.end()) continue;
        // One failed column read gives the schema back with `read` still false, though its table
        // list is already filled.
        if (!ReadColumns(db, *table, name)) return schema;
    }
    // Set only after the list and every layout table found in it were read. Tables outside the
    // layout stay listed without columns.
    schema.read = true;
    return schema;
}

std::vector<std::string> LayoutGaps(const Layout& layout, const Schema& schema,
                                    const std::vector<std::string>& leftOut) {
    std::vector<std::string> gaps;
    const auto add = [&](std::string gap) {
        // Several entries may lead to the same gap, such as two steps adding columns to one
        // missing table; it is reported once, where it was first met.
        if (std::none_of(gaps.begin(), gaps.end(), [&](const std::string& g) { return SameName(g, gap); })) {
            gaps.push_back(std::move(gap));
        }
    };
    for (const LayoutEntry& entry : layout) {
        if (std::any_of(leftOut.begin(), leftOut.end(), [&](const std::string& t) { return SameName(t, entry.table); })) {
            continue;
        }
        const SchemaTable* table = FindTable(schema, entry.table);
        if (table == nullptr) {
            // The first spelling stands for the table.
            for (const char* name : LayoutTables(layout)) {
                if (SameName(name, entry.table)) add(name);
            }
            // With the table missing, its columns are not listed one by one.
            continue;
        }
        for (const LayoutColumn& column : entry.columns) {
            const SchemaColumn* stored = FindColumn(*table, column.name);
            const std::string name = std::string(entry.table) + "." + column.name;
            if (stored == nullptr) {
                add(name);
            } else if (column.affinity) {
                if (std::string difference = ColumnDifference(name, column, *stored); !difference.empty()) {
                    add(std::move(difference));
                }
            }
        }
    }
    return gaps;
}

int FirstStepOfTheGaps(const Layout& layout, const Schema& schema) {
    int first = 0;
    for (const LayoutEntry& entry : layout) {
        // Each entry is compared on its own, so that a gap can be traced to the step that makes
        // it.
        const std::vector<std::string> gaps = LayoutGaps({entry}, schema);
        // A column there with another type is not made again by its step.
        const bool lacking = std::any_of(gaps.begin(), gaps.end(),
                                         [](const std::string& gap) { return gap.find(' ') == std::string::npos; });
        // Zero means no step found yet. The lowest number is kept whatever the layout's order:
        // gaps at steps 120 and then 119 give 119.
        if (lacking && (first == 0 || entry.step < first)) first = entry.step;
    }
    return first;
}

std::vector<std::string> ClientOnlyTables(const Layout& layout, const Schema& schema) {
    std::vector<std::string> tables;
    for (const char* table : LayoutTables(layout)) {
        // Missing tables that the layout only adds columns to: running the steps again would not
        // create them.
        if (FindTable(schema, table) == nullptr && !CreatedByAStep(layout, table)) tables.push_back(table);
    }
    return tables;
}

std::optional<std::vector<DefaultRowGap>> DefaultRowGaps(DbConnection& db, const std::vector<DefaultRows>& defaults,
                                                         const Schema& schema) {
    std::vector<DefaultRowGap> gaps;
    for (const DefaultRows& table : defaults) {
        if (FindTable(schema, table.table) == nullptr) {
            // All the default rows of a missing table are lacking, so no query is sent for it.
            gaps.push_back({table.table, Text(table.rows.size() == 1 ? Message::kLacksTableWithItsDefaultRow
                                                                     : Message::kLacksTableWithItsDefaultRows,
                                              {table.table, std::to_string(table.rows.size())})});
            continue;
        }
        size_t held = 0;
        bool answered = false;
        if (table.keyColumns.empty()) {
            const std::string query = std::string("select count(*) from ") + table.table + ";";
            const std::optional<int64_t> count = QueryFirstInteger(db, query.c_str());
            answered = count.has_value();
            // Capped at the number of default rows, so that the user's own rows cannot push the
            // subtraction below past zero. With 5 defaults, a count of 8 gives 5 held and no gap;
            // a count of 3 gives 2 lacking.
            held = count ? static_cast<size_t>(std::clamp<int64_t>(*count, 0, int64_t(table.rows.size()))) : 0;
        } else {
            std::string columns;
            for (const char* column : table.keyColumns) {
                if (!columns.empty()) columns += ',';
                columns += column;
            }
            const std::string query = "select " + columns + " from " + table.table + ";";
            // A set, so a key stored twice still accounts for one default row.
            std::set<std::vector<std::string>> stored;
            answered = ForEachRow(db, query.c_str(), [&](DbResultSet& row) {
                std::vector<std::string> key;
                for (size_t at = 0; at < table.keyColumns.size(); ++at) {
                    const char* value = row.GetString(static_cast<int>(at));
                    // A NULL key value is compared as empty text, which keeps each key as long as
                    // `keyColumns`.
                    key.push_back(value != nullptr ? value : "");
                }
                stored.insert(std::move(key));
            });
            for (const std::vector<const char*>& row : table.rows) {
                // Counts the default rows that were found, not the rows stored, so rows the user
                // added do not matter. The values must match as text, in the order of
                // `keyColumns`.
                held += stored.count(std::vector<std::string>(row.begin(), row.end()));
            }
        }
        // One unanswered query gives up the whole result, including gaps already found, so that a
        // failed read is not taken for missing rows.
        if (!answered) return std::nullopt;
        if (held < table.rows.size()) {
            gaps.push_back({table.table, Text(table.rows.size() == 1 ? Message::kTableLacksOfItsDefaultRow
                                                                     : Message::kTableLacksOfItsDefaultRows,
                                              {table.table, std::to_string(table.rows.size() - held),
                                               std::to_string(table.rows.size())})});
        }
    }
    return gaps;
}

}  // namespace upgrade
