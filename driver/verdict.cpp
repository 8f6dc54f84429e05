#include "driver/verdict.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "chains/common/row_loop.h"

namespace upgrade {
namespace {

constexpr char kIndexListQuery[] = "select name from sqlite_master where type='index';";

// The engine matches names in any ASCII case.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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

// A statement in pieces: names and keywords, quoted names (without their
// quotes), string literals (with theirs) and single punctuation marks, each
// with where it stands.
struct Token {
    enum class Kind { Word, QuotedName, Literal, Mark };
    Kind kind;
    std::string text;
    size_t begin;
    size_t end;
};

std::vector<Token> Tokens(const std::string& statement) {
    std::vector<Token> tokens;
    const auto isWordByte = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; };
    for (size_t i = 0; i < statement.size();) {
        const unsigned char c = static_cast<unsigned char>(statement[i]);
        const size_t begin = i;
        if (std::isspace(c)) {
            ++i;
        } else if (isWordByte(c)) {
            while (i < statement.size() && isWordByte(static_cast<unsigned char>(statement[i]))) ++i;
            tokens.push_back({Token::Kind::Word, statement.substr(begin, i - begin), begin, i});
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string text;
            for (++i; i < statement.size(); ++i) {
                if (statement[i] == close) {
                    // A doubled quote stands for one inside the quotes.
                    if (close != ']' && i + 1 < statement.size() && statement[i + 1] == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += statement[i];
            }
            const bool literal = c == '\'';
            tokens.push_back({literal ? Token::Kind::Literal : Token::Kind::QuotedName,
                              literal ? statement.substr(begin, i - begin) : text, begin, i});
        } else {
            tokens.push_back({Token::Kind::Mark, std::string(1, static_cast<char>(c)), begin, ++i});
        }
    }
    return tokens;
}

bool IsWord(const std::vector<Token>& tokens, size_t at, std::string_view word) {
    return at < tokens.size() && tokens[at].kind == Token::Kind::Word && SameName(tokens[at].text, word);
}

bool IsMark(const std::vector<Token>& tokens, size_t at, char mark) {
    return at < tokens.size() && tokens[at].kind == Token::Kind::Mark && tokens[at].text[0] == mark;
}

bool IsName(const std::vector<Token>& tokens, size_t at) {
    return at < tokens.size() && (tokens[at].kind == Token::Kind::Word || tokens[at].kind == Token::Kind::QuotedName);
}

// Skips "if not exists" at `at`.
size_t AfterIfNotExists(const std::vector<Token>& tokens, size_t at) {
    if (IsWord(tokens, at, "if") && IsWord(tokens, at + 1, "not") && IsWord(tokens, at + 2, "exists")) return at + 3;
    return at;
}

// The parenthesised list that opens at `at`, as the text of each item;
// empty when none opens there.
std::vector<std::string> ParenthesisedItems(const std::string& statement, const std::vector<Token>& tokens,
                                            size_t& at) {
    std::vector<std::string> items;
    if (!IsMark(tokens, at, '(')) return items;
    int depth = 0;
    size_t itemBegin = tokens[at].end;
    for (; at < tokens.size(); ++at) {
        if (IsMark(tokens, at, '(')) {
            ++depth;
        } else if (IsMark(tokens, at, ')') || (depth == 1 && IsMark(tokens, at, ','))) {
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

std::string Unquoted(const std::string& item) {
    const std::vector<Token> tokens = Tokens(item);
    return tokens.size() == 1 && IsName(tokens, 0) ? tokens[0].text : item;
}

// An insert's table already holds a row with the key it gives.
bool KeyIsThere(DbConnection& db, const Schema& schema, const std::string& statement,
                const std::vector<Token>& tokens, size_t at) {
    if (!IsName(tokens, at)) return false;
    const SchemaTable* table = FindTable(schema, tokens[at].text);
    if (table == nullptr || table->columns.empty()) return false;
    const std::string& tableName = tokens[at].text;
    ++at;
    std::vector<std::string> names;
    for (const std::string& item : ParenthesisedItems(statement, tokens, at)) names.push_back(Unquoted(item));
    if (!IsWord(tokens, at, "values")) return false;
    ++at;
    const std::vector<std::string> values = ParenthesisedItems(statement, tokens, at);
    if (names.empty()) {
        for (const SchemaColumn& column : table->columns) names.push_back(column.name);
    }
    if (values.size() != names.size()) return false;
    std::string where;
    int keyColumns = 0;
    for (const SchemaColumn& column : table->columns) {
        if (column.primaryKey == 0) continue;
        ++keyColumns;
        const auto named = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& name) { return SameName(name, column.name); });
        if (named == names.end()) return false;
        const std::string& value = values[static_cast<size_t>(named - names.begin())];
        if (SameName(value, "null")) return false;
        where += (where.empty() ? " where " : " and ") + column.name + "=" + value;
    }
    if (keyColumns == 0) return false;
    const std::string query = "select count(*) from " + tableName + where + ";";
    DbResultSet* cursor = nullptr;
    const int result = db.Query(query.c_str(), &cursor);
    const std::optional<int32_t> count = TakeFirstRowInteger(cursor);
    return result == 0 && count && *count > 0;
}

bool IndexIsThere(DbConnection& db, Schema& schema, const std::string& name) {
    if (!schema.indexes) {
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

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

std::string Statements(size_t count) {
    return std::to_string(count) + (count == 1 ? " statement was" : " statements were");
}

// "4 statements were refused; each adds what is already there." and the
// others, one line each.
std::string RefusalLines(size_t refused, const std::vector<std::string>& others) {
    if (refused == 0) return "No statement was refused.\n";
    const size_t harmless = refused - others.size();
    std::string text = Statements(refused) + " refused";
    if (others.empty()) {
        return text + (refused == 1 ? "; it adds what is already there.\n" : "; each adds what is already there.\n");
    }
    if (harmless > 0) {
        text += "; " + std::to_string(harmless) + (harmless == 1 ? " adds" : " add") + " what is already there";
    }
    text += others.size() == 1 ? "; this one does not:\n" : "; these do not:\n";
    for (const std::string& other : others) text += "  " + other + "\n";
    return text;
}

std::string Where(const RefusedStatement& refused, const char* file) {
    if (!refused.reported.step) return std::string(file) + ", outside the steps";
    std::string where = "step " + std::to_string(*refused.reported.step) + " of " + refused.chainFile;
    if (std::string_view(refused.chainFile) != file) where += ", sent to " + std::string(file);
    return where;
}

}  // namespace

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

RefusalCause ClassifyRefusal(DbConnection& db, Schema& schema, const std::string& statement) {
    const std::vector<Token> tokens = Tokens(statement);
    if (IsWord(tokens, 0, "alter") && IsWord(tokens, 1, "table") && IsName(tokens, 2) && IsWord(tokens, 3, "add")) {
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
        return KeyIsThere(db, schema, statement, tokens, 2) ? RefusalCause::RowWithItsKey : RefusalCause::Other;
    }
    return RefusalCause::Other;
}

Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases) {
    std::vector<std::string> problems;
    std::vector<std::string> versions;
    std::vector<std::string> newer;
    std::vector<std::string> others;
    size_t refused = 0;
    for (DatabaseOutcome& database : databases) {
        const std::string file = database.file;
        const std::string finalVersion = std::to_string(database.finalVersion);
        versions.push_back(file + (database.versionStored ? " at " : " not at ") + finalVersion);
        if (database.versionStored && database.newerVersion) {
            newer.push_back(file + " held version " + std::to_string(*database.newerVersion) +
                            ", newer than this tool: " + finalVersion + " was stored over it.\n");
        }
        refused += database.refused.size();
        if (database.connection == nullptr) {
            problems.push_back(file + " could not be opened");
            for (const RefusedStatement& statement : database.refused) {
                others.push_back(Where(statement, database.file) + ": " + statement.reported.text);
            }
        } else {
            Schema schema = ReadSchema(*database.connection, database.layout);
            if (!schema.read) {
                problems.push_back("the tables of " + file + " could not be read");
            } else if (const std::vector<std::string> gaps = LayoutGaps(database.layout, schema); !gaps.empty()) {
                problems.push_back(file + " lacks " + Joined(gaps, ", "));
            }
            for (const RefusedStatement& statement : database.refused) {
                if (!schema.read ||
                    ClassifyRefusal(*database.connection, schema, statement.reported.text) == RefusalCause::Other) {
                    others.push_back(Where(statement, database.file) + ": " + statement.reported.text);
                }
            }
        }
        if (!database.versionStored) problems.push_back(file + ": " + finalVersion + " was not stored");
    }

    Verdict verdict;
    verdict.complete = problems.empty();
    const std::string refusals = RefusalLines(refused, others);
    std::string firstLine;
    if (verdict.complete) {
        firstLine = "Upgrade complete: " + Joined(versions, ", ") + ". " + refusals.substr(0, refusals.find('\n'));
        verdict.block = firstLine + refusals.substr(refusals.find('\n'));
        verdict.summary = firstLine;
    } else {
        firstLine = "Upgrade finished but incomplete: " + Joined(problems, "; ") + ". Keep dbupgrade.log for support.";
        verdict.block = firstLine + "\n" + refusals;
        verdict.summary = Joined(versions, ", ") + ". " + firstLine;
    }
    // Stamped down: said after the first line.
    const size_t afterFirst = firstLine.size() + 1;
    verdict.block.insert(std::min(afterFirst, verdict.block.size()), Joined(newer, ""));
    return verdict;
}

}  // namespace upgrade
