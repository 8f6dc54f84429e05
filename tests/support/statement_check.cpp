/*
 * Judges composed statements in two passes: first on their tokens alone, then by preparing and
 * running them on an in-memory database. Fixed statements go through Apply and composed ones
 * through Check, in the order they were sent, so that each sees what the earlier ones made. All of
 * that happens inside one open transaction, which Reset rolls back and begins anew.
 */
#include "tests/support/statement_check.h"

#include <sqlite3.h>

#include <cctype>

#include "chains/common/sql_tokens.h"
#include "vemradb_sqlite/one_statement.h"

namespace testing_db {
namespace {

// The procedures' own transaction statements would end the checker's
// transaction, which keeps the schema apart from what one run adds.
bool IsTransactionStatement(const std::string& statement) {
    // Takes the first run of letters in lower case, skipping whatever stands before it: " Begin
    // Transaction;" gives "begin". The whole word is compared, so a longer word that starts with
    // "end" does not count.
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

}  // namespace

StatementTokens TokenizeStatement(const std::string& statement) {
    StatementTokens found;
    const std::vector<upgrade::SqlToken> tokens = upgrade::SqlTokens(statement);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const upgrade::SqlToken& token = tokens[i];
        // The scan stops at an open quote, so only what came before it has been collected.
        if (!token.closed) {
            found.unterminated = true;
            return found;
        }
        if (token.kind == upgrade::SqlToken::Kind::Literal) found.literals.push_back(token.text);
        // Two marks open a comment only when they touch: "--" does, "- -" does not. The bound is
        // tested first, so the look at i + 1 stays inside the tokens.
        const bool nextTouches = i + 1 < tokens.size() && tokens[i + 1].begin == token.end;
        if (nextTouches && ((upgrade::IsMark(tokens, i, '-') && upgrade::IsMark(tokens, i + 1, '-')) ||
                            (upgrade::IsMark(tokens, i, '/') && upgrade::IsMark(tokens, i + 1, '*')))) {
            found.comment = true;
            return found;
        }
    }
    return found;
}

StatementChecker::StatementChecker(const std::string& schema)
    : db_(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    db_.Execute(schema);
    // The schema is in place before the transaction begins, so a rollback undoes the statements
    // tried and keeps the schema.
    db_.Execute("BEGIN;");
}

void StatementChecker::Reset() {
    db_.Execute("ROLLBACK;");
    db_.Execute("BEGIN;");
}

void StatementChecker::Apply(const std::string& statement) {
    if (IsTransactionStatement(statement)) return;
    sqlite3_exec(db_.get(), statement.c_str(), nullptr, nullptr, nullptr);
}

std::string StatementChecker::Check(const std::string& statement, const std::set<std::string>& values,
                                    const std::set<std::string>& fixedTexts) {
    // The token findings come first, so a statement with a foreign literal is never run.
    const StatementTokens tokens = TokenizeStatement(statement);
    if (tokens.unterminated) return "unterminated quote";
    if (tokens.comment) return "comment";
    for (const std::string& literal : tokens.literals) {
        if (values.count(literal) == 0 && fixedTexts.count(literal) == 0) return "literal '" + literal + "' is none of the values given";
    }
    const vemradb_sqlite::OneStatement prepared = vemradb_sqlite::PrepareOneStatement(
        db_.get(), statement.c_str(), static_cast<int>(statement.size() + 1));
    switch (prepared.outcome) {
        case vemradb_sqlite::Prepared::One: break;
        case vemradb_sqlite::Prepared::Refused: {
            const std::string message = sqlite3_errmsg(db_.get());
            // A column that a composed statement of an earlier row already added.
            if (message.rfind("duplicate column name", 0) == 0) return "";
            return "refused: " + message;
        }
        case vemradb_sqlite::Prepared::Nothing: return "no statement";
        case vemradb_sqlite::Prepared::TextAfter: return "text after the statement: " + std::string(prepared.after);
    }
    // Stepping to the end carries the statement out, so that later ones find its tables and
    // columns; its rows are dropped.
    while (sqlite3_step(prepared.statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(prepared.statement);
    return "";
}

}  // namespace testing_db
