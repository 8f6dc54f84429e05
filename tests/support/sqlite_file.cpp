/*
 * Turns SQLite's C interface into exceptions and Cell values. Opening and Execute throw
 * std::runtime_error with the engine's message, while BindCell leaves its result code to the
 * caller. ColumnCell and BindCell are the two directions of one mapping between storage classes
 * and Cell.
 */
#include "tests/support/sqlite_file.h"

namespace testing_db {

SqliteFile::SqliteFile(const std::filesystem::path& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open may still leave a handle, which owns the message, so the text is copied
        // before the close. The close must happen here, since no destructor runs after a
        // constructor throws.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::Execute(const std::string& statements) {
    char* error = nullptr;
    if (sqlite3_exec(db_, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error(statements + ": " + message);
    }
}

Cell ColumnCell(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_NULL:
            return Null;
        default: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_blob(statement, column));
            return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        }
    }
}

int BindCell(sqlite3_stmt* statement, int place, const Cell& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) return sqlite3_bind_int64(statement, place, *integer);
    if (const auto* real = std::get_if<double>(&value)) return sqlite3_bind_double(statement, place, *real);
    if (const auto* text = std::get_if<std::string>(&value)) {
        // The explicit size keeps NUL bytes inside the text, and SQLITE_TRANSIENT has SQLite copy
        // it, so `value` may go before the statement runs.
        return sqlite3_bind_text(statement, place, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(statement, place);
}

}  // namespace testing_db
