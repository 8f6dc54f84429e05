// The layout a release expects of a database, as data: the tables the steps
// and procedures create and the columns they add, each entry with the step
// that makes it, and the default rows the steps insert. A table may have
// several entries (one per step that adds to it), spelled as that step
// spells it; names match in any ASCII case, as the engine matches them.
#pragma once

#include <optional>
#include <vector>

namespace upgrade {

// A column's type affinity, as the engine derives it from the declared type:
// "int" and "INTEGER" are both Integer; a column declared without a type is
// Blob.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

struct LayoutColumn {
    // A column of a table the step creates: its name alone.
    LayoutColumn(const char* name) : name(name) {}  // NOLINT: the table's plain items
    // A column the step adds, with its affinity and its default as the engine
    // gives it back (null: none), as it stands after all steps.
    LayoutColumn(const char* name, Affinity affinity, const char* defaultValue)
        : name(name), affinity(affinity), defaultValue(defaultValue) {}
    // A column a step adds with a default it takes from the user's settings.
    LayoutColumn(const char* name, Affinity affinity) : name(name), affinity(affinity), defaultFixed(false) {}

    const char* name;
    std::optional<Affinity> affinity;
    const char* defaultValue = nullptr;
    bool defaultFixed = true;
};

struct LayoutEntry {
    enum class Made { Table, Columns };

    int step;
    const char* table;
    // Table: the step creates the table, with all of `columns` in order;
    // Columns: the table is there before and the step adds `columns`.
    Made made;
    std::vector<LayoutColumn> columns;
};

inline constexpr LayoutEntry::Made kCreatesTable = LayoutEntry::Made::Table;
inline constexpr LayoutEntry::Made kAddsColumns = LayoutEntry::Made::Columns;

using Layout = std::vector<LayoutEntry>;

// The rows the steps insert into one table, as they stand after all steps
// (later steps move and remove some), each named by its key: the client's
// users change the other values, so only the keys are compared.
struct DefaultRows {
    const char* table;
    // The columns that name a row; none for a table whose rows are only
    // counted.
    std::vector<const char*> keyColumns;
    // Each row's key values as the engine gives them as text, in the order
    // of `keyColumns`.
    std::vector<std::vector<const char*>> rows;
};

}  // namespace upgrade
