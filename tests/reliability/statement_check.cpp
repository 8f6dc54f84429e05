/*
 * Judges SQL statements one at a time against an in-memory database that holds the schema and what
 * earlier statements of the same run did. Check first scans the text with TokenizeStatement, which
 * needs no database, and only then lets SQLite compile and run it; Apply runs a statement without
 * judging it. The constructor loads the schema before it opens a transaction, so Reset can roll
 * back to the bare schema for the next run.
 */
#include "tests/reliability/statement_check.h"

#include <sqlite3.h>

#include <cctype>
#include <stdexcept>

namespace reliability {
namespace {

// The procedures' own transaction statements would end the checker's
// transaction, which keeps the schema apart from what one run adds.
bool IsTransactionStatement(const std::string& statement) {
    // Collects the first run of letters in lower case, so "  Commit Transaction;" gives commit.
    std::string word;
    for (char c : statement) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            if (word.empty()) continue;
            break;
        }
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word == "begin" || word == "commit" || word == "rollback" || word == "end";
}

void Execute(sqlite3* db, const char* statement) {
    char* error = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK) {
        // The error text is SQLite's allocation and the caller's to free, so it is copied first.
        const std::string message = error != nullptr ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error(std::string(statement) + ": " + message);
    }
}

}  // namespace

StatementTokens TokenizeStatement(const std::string& statement) {
    StatementTokens tokens;
    const size_t n = statement.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = statement[i];
        if (c == '\'') {
            std::string literal;
            for (++i;; ++i) {
                if (i >= n) {
                    tokens.unterminated = true;
                    return tokens;
                }
                if (statement[i] == '\'') {
                    if (i + 1 < n && statement[i + 1] == '\'') {
                        literal += '\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                literal += statement[i];
            }
            tokens.literals.push_back(std::move(literal));
        } else if (c == '"' || c == '`' || c == '[') {
            // Quoted names; a doubled closing quote stands for itself.
            const char close = c == '[' ? ']' : c;
            for (++i;; ++i) {
                if (i >= n) {
                    tokens.unterminated = true;
                    return tokens;
                }
                if (statement[i] == close) {
                    // A ] has no doubled form here, so the first one ends a bracketed name.
                    if (close != ']' && i + 1 < n && statement[i + 1] == close) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        } else if ((c == '-' && i + 1 < n && statement[i + 1] == '-') ||
                   (c == '/' && i + 1 < n && statement[i + 1] == '*')) {
            tokens.comment = true;
            return tokens;
        }
    }
    return tokens;
}

StatementChecker::StatementChecker(const std::string& schema) {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("no in-memory database");
    Execute(db_, schema.c_str());
    Execute(db_, "BEGIN;");
}

StatementChecker::~StatementChecker() { sqlite3_close(db_); }

void StatementChecker::Reset() {
    Execute(db_, "ROLLBACK;");
    Execute(db_, "BEGIN;");
}

// The result is dropped: a statement that SQLite refuses is not reported.
void StatementChecker::Apply(const std::string& statement) {
    if (IsTransactionStatement(statement)) return;
    sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr);
}

std::string StatementChecker::Check(const std::string& statement, const std::set<std::string>& values,
                                    const std::set<std::string>& fixedTexts) {
    const StatementTokens tokens = TokenizeStatement(statement);
    if (tokens.unterminated) return "unterminated quote";
    if (tokens.comment) return "comment";
    for (const std::string& literal : tokens.literals) {
        if (values.count(literal) == 0 && fixedTexts.count(literal) == 0) return "literal '" + literal + "' is none of the values given";
    }
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size() + 1), &prepared, &tail) !=
        SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(prepared);
        // A column that a composed statement of an earlier row already added.
        if (message.rfind("duplicate column name", 0) == 0) return "";
        return "refused: " + message;
    }
    // Blank text or a lone semicolon compiles without error to a null statement.
    if (prepared == nullptr) return "no statement";
    // SQLite compiles only the first statement and points `tail` past it. "select 1; ;" passes,
    // while "select 1; select 2" is reported with "select 2".
    for (; tail != nullptr && *tail != '\0'; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
            sqlite3_finalize(prepared);
            return "text after the statement: " + std::string(tail);
        }
    }
    // Running it leaves its changes in the database, so later statements compile against them.
    // Rows and errors from this loop are dropped; only the checks above yield a complaint.
    while (sqlite3_step(prepared) == SQLITE_ROW) {
    }
    sqlite3_finalize(prepared);
    return "";
}

}  // namespace reliability
