// The stand-in's rule for a statement's text: one statement, with or without
// a final ";", and nothing after it but blanks and ";". Header only, so that
// the stand-in stays one library over SQLite, and the benchmark's replay and
// the tests' statement checker take a text exactly as it does.
#pragma once

#include <sqlite3.h>

#include <cctype>

namespace vemradb_sqlite {

enum class Prepared {
    One,        // `statement` holds it
    Refused,    // the engine's message tells why
    Nothing,    // no statement in the text
    TextAfter,  // `after` points at its first character
};

struct OneStatement {
    Prepared outcome;
    sqlite3_stmt* statement = nullptr;  // only with Prepared::One
    const char* after = nullptr;        // only with Prepared::TextAfter
};

// Prepares `text` (`bytes` long with its final NUL, or -1 up to it) on `db`
// when it holds exactly one statement.
inline OneStatement PrepareOneStatement(sqlite3* db, const char* text, int bytes = -1) {
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text, bytes, &prepared, &tail) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return {Prepared::Refused};
    }
    if (prepared == nullptr) return {Prepared::Nothing};
    for (const char* rest = tail; rest != nullptr && *rest != '\0'; ++rest) {
        if (!std::isspace(static_cast<unsigned char>(*rest)) && *rest != ';') {
            sqlite3_finalize(prepared);
            return {Prepared::TextAfter, nullptr, rest};
        }
    }
    return {Prepared::One, prepared};
}

}  // namespace vemradb_sqlite
