/*
 * Reads a refused SQL statement as tokens and finds out whether what it would make is there
 * already, from the schema or, where that cannot tell, by a query. ClassifyRefusal goes by the
 * leading words and hands inserts to KeyIsThere and then CopiedRowsAreThere, and new indexes to
 * IndexIsThere. A statement of another shape, or a query that fails, ends as Other. Columns and
 * indexes read on the way are kept in the caller's Schema for later calls. ChangedTable needs no
 * database, only the statement's words.
 */
#include "driver/refusal_cause.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "chains/common/row_loop.h"
#include "chains/common/sql_tokens.h"

namespace upgrade {
namespace {

constexpr char kIndexListQuery[] = "select name from sqlite_master where type='index';";

// Skips "if not exists" at `at`.
size_t AfterIfNotExists(const std::vector<SqlToken>& tokens, size_t at) {
    if (IsWord(tokens, at, "if") && IsWord(tokens, at + 1, "not") && IsWord(tokens, at + 2, "exists")) return at + 3;
    return at;
}

// The parenthesised list that opens at `at`, as the text of each item;
// empty when none opens there.
std::vector<std::string> ParenthesisedItems(const std::string& statement, const std::vector<SqlToken>& tokens,
                                            size_t& at) {
    // On return `at` stands just past the closing parenthesis, so that the caller can go on with
    // the next word; when no list opens there it has not moved. "(a, b)" gives "a" and "b", and a
    // list that is never closed gives no items at all.
    std::vector<std::string> items;
    if (!IsMark(tokens, at, '(')) return items;
    int depth = 0;
    size_t itemBegin = tokens[at].end;
    for (; at < tokens.size(); ++at) {
        if (IsMark(tokens, at, '(')) {
            ++depth;
        } else if (IsMark(tokens, at, ')') || (depth == 1 && IsMark(tokens, at, ','))) {
            // Cut from the statement's own text and not taken from the tokens, so that a string
            // value keeps its quotes and can go into a query as it stands.
            const std::string item = statement.substr(itemBegin, tokens[at].begin - itemBegin);
            const size_t first = item.find_first_not_of(" \t\r\n");
            const size_t last = item.find_last_not_of(" \t\r\n");
            items.push_back(first == std::string::npos ? "" : item.substr(first, last + 1 - first));
            itemBegin = tokens[at].end;
            if (IsMark(tokens, at, ')') && --depth == 0) {
                ++at;
                return items;
            }
        }
    }
    return {};
}

// An item that is exactly one name gives that token's text, to be compared with the schema's
// column names; anything else comes back unchanged.
std::string Unquoted(const std::string& item) {
    const std::vector<SqlToken> tokens = SqlTokens(item);
    return tokens.size() == 1 && IsName(tokens, 0) ? tokens[0].text : item;
}

// An insert's table already holds a row with the key it gives.
bool KeyIsThere(DbConnection& db, Schema& schema, const std::string& statement, const std::vector<SqlToken>& tokens,
                size_t at) {
    if (!IsName(tokens, at)) return false;
    SchemaTable* table = FindTable(schema, tokens[at].text);
    // A table of no layout entry is asked for its key when an insert needs it.
    if (table != nullptr && !table->columnsRead && !ReadColumns(db, *table, tokens[at].text)) return false;
    if (table == nullptr || table->columns.empty()) return false;
    const std::string& tableName = tokens[at].text;
    ++at;
    std::vector<std::string> names;
    for (const std::string& item : ParenthesisedItems(statement, tokens, at)) names.push_back(Unquoted(item));
    if (!IsWord(tokens, at, "values")) return false;
    ++at;
    const std::vector<std::string> values = ParenthesisedItems(statement, tokens, at);
    // An insert without a column list gives its values in the table's own column order, so the
    // table's columns stand in for the names.
    if (names.empty()) {
        for (const SchemaColumn& column : table->columns) names.push_back(column.name);
    }
    // Names and values are paired by position below, so unequal counts leave nothing to compare,
    // and the index into `values` relies on this check.
    if (values.size() != names.size()) return false;
    std::string where;
    int keyColumns = 0;
    for (const SchemaColumn& column : table->columns) {
        // primaryKey is 0 for a column outside the key. Every column of a composite key has to add
        // its condition, as a part of the key alone could match another row.
        if (column.primaryKey == 0) continue;
        ++keyColumns;
        const auto named = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& name) { return SameName(name, column.name); });
        // The insert leaves this key column to the engine, so the value it would have had is not
        // known here.
        if (named == names.end()) return false;
        const std::string& value = values[static_cast<size_t>(named - names.begin())];
        // In SQL a comparison with null is never true, so the query could not find such a row.
        if (SameName(value, "null")) return false;
        where += (where.empty() ? " where " : " and ") + column.name + "=" + value;
    }
    if (keyColumns == 0) return false;
    // For "insert into T (K, N) values (5, 'x')" with the key K this asks "select count(*) from T
    // where K=5;". Only the key is compared: the row there may differ in N.
    const std::string query = "select count(*) from " + tableName + where + ";";
    DbResultSet* cursor = nullptr;
    const int result = db.Query(query.c_str(), &cursor);
    const std::optional<int32_t> count = TakeFirstRowInteger(cursor);
    return result == 0 && count && *count > 0;
}

// An "insert into T select ... from S" whose rows T already holds by T's
// key: a rebuild's copy made by an earlier run.
bool CopiedRowsAreThere(DbConnection& db, Schema& schema, const std::vector<SqlToken>& tokens, size_t at) {
    if (!IsName(tokens, at) || !IsWord(tokens, at + 1, "select")) return false;
    const std::string& target = tokens[at].text;
    size_t from = at + 2;
    while (from < tokens.size() && !IsWord(tokens, from, "from")) ++from;
    // Nothing but a semicolon may follow the source's name: a where clause or a join would copy
    // only some rows or others, while the query below looks for every row of the source.
    if (!IsName(tokens, from + 1) || (from + 2 < tokens.size() && !IsMark(tokens, from + 2, ';'))) return false;
    const std::string& source = tokens[from + 1].text;
    SchemaTable* table = FindTable(schema, target);
    if (table == nullptr || FindTable(schema, source) == nullptr) return false;
    if (!table->columnsRead && !ReadColumns(db, *table, target)) return false;
    std::string match;
    for (const SchemaColumn& column : table->columns) {
        if (column.primaryKey == 0) continue;
        if (!match.empty()) match += " and ";
        match += target + "." + column.name + "=" + source + "." + column.name;
    }
    // Without a primary key there is nothing to match the rows of the two tables by.
    if (match.empty()) return false;
    // With the key K this asks "select count(*) from S where not exists (select 1 from T where
    // T.K=S.K);", the number of source rows whose key the target lacks. 0 means none is lacking,
    // which also holds for an empty source.
    const std::string query =
        "select count(*) from " + source + " where not exists (select 1 from " + target + " where " + match + ");";
    const std::optional<int64_t> missing = QueryFirstInteger(db, query.c_str());
    return missing && *missing == 0;
}

// Compares names alone, not the table or the columns an index covers. The list is read at the
// first call that needs it and then answered from the schema.
bool IndexIsThere(DbConnection& db, Schema& schema, const std::string& name) {
    if (!schema.indexes) {
        // Gathered apart and moved into the schema only once the whole query has answered, so that
        // a list cut short is not kept and a later call asks again.
        std::vector<std::string> indexes;
        const bool answered = ForEachRow(db, kIndexListQuery, [&](DbResultSet& row) {
            const char* index = row.GetString(0);
            if (index != nullptr) indexes.push_back(index);
        });
        if (!answered) return false;
        schema.indexes = std::move(indexes);
    }
    return std::any_of(schema.indexes->begin(), schema.indexes->end(),
                       [&](const std::string& index) { return SameName(index, name); });
}

}  // namespace

// Each kind of statement is settled in its own branch, so one that matches a branch's first words
// never reaches the later ones.
RefusalCause ClassifyRefusal(DbConnection& db, Schema& schema, const std::string& statement) {
    const std::vector<SqlToken> tokens = SqlTokens(statement);
    // A rebuild's move aside that an earlier run made.
    if (IsWord(tokens, 0, "alter") && IsWord(tokens, 1, "table") && IsName(tokens, 2) && IsWord(tokens, 3, "rename") &&
        IsWord(tokens, 4, "to") && IsName(tokens, 5)) {
        // Only the new name is looked up; whether the old one is still there plays no part.
        return FindTable(schema, tokens[5].text) != nullptr ? RefusalCause::AlreadyThere : RefusalCause::Other;
    }
    if (IsWord(tokens, 0, "alter") && IsWord(tokens, 1, "table") && IsName(tokens, 2) && IsWord(tokens, 3, "add")) {
        // The word "column" may be left out: "alter table T add C" has the name at token 4, "alter
        // table T add column C" at token 5.
        const size_t column = IsWord(tokens, 4, "column") ? 5 : 4;
        const SchemaTable* table = FindTable(schema, tokens[2].text);
        if (IsName(tokens, column) && table != nullptr && HasColumn(*table, tokens[column].text)) {
            return RefusalCause::AlreadyThere;
        }
        return RefusalCause::Other;
    }
    if (IsWord(tokens, 0, "create")) {
        size_t at = 1;
        if (IsWord(tokens, at, "temp") || IsWord(tokens, at, "temporary") || IsWord(tokens, at, "unique")) ++at;
        if (IsWord(tokens, at, "table")) {
            at = AfterIfNotExists(tokens, at + 1);
            return IsName(tokens, at) && FindTable(schema, tokens[at].text) != nullptr ? RefusalCause::AlreadyThere
                                                                                       : RefusalCause::Other;
        }
        if (IsWord(tokens, at, "index")) {
            at = AfterIfNotExists(tokens, at + 1);
            return IsName(tokens, at) && IndexIsThere(db, schema, tokens[at].text) ? RefusalCause::AlreadyThere
                                                                                  : RefusalCause::Other;
        }
        return RefusalCause::Other;
    }
    if (IsWord(tokens, 0, "insert") && IsWord(tokens, 1, "into")) {
        // The first check wants "values" and the second "select" right after the table, so a copy
        // falls through to the second.
        return KeyIsThere(db, schema, statement, tokens, 2) || CopiedRowsAreThere(db, schema, tokens, 2)
                   ? RefusalCause::RowWithItsKey
                   : RefusalCause::Other;
    }
    // Told by its words alone, without a look at the schema or the database.
    if (IsWord(tokens, 0, "update") && IsWord(tokens, 1, "verinfo")) return RefusalCause::VersionRecord;
    return RefusalCause::Other;
}

std::string ChangedTable(const std::string& statement) {
    const std::vector<SqlToken> tokens = SqlTokens(statement);
    size_t at = 0;
    if (IsWord(tokens, 0, "alter") && IsWord(tokens, 1, "table")) {
        at = 2;
    } else if ((IsWord(tokens, 0, "insert") && IsWord(tokens, 1, "into")) ||
               (IsWord(tokens, 0, "delete") && IsWord(tokens, 1, "from"))) {
        at = 2;
    } else if (IsWord(tokens, 0, "update")) {
        at = 1;
    } else if (IsWord(tokens, 0, "create")) {
        at = IsWord(tokens, 1, "unique") ? 2 : 1;
        if (!IsWord(tokens, at, "index")) return {};
        at = AfterIfNotExists(tokens, at + 1) + 1;
        if (!IsWord(tokens, at, "on")) return {};
        ++at;
    } else {
        return {};
    }
    return IsName(tokens, at) ? tokens[at].text : std::string();
}

}  // namespace upgrade
