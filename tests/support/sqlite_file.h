// A database file opened through SQLite itself, past the stand-in library:
// to build, inspect and change files around the tool's runs.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/cell.h"

namespace testing_db {

class SqliteFile {
public:
    // Opens `file` with SQLite's open flags; throws when it cannot.
    explicit SqliteFile(const std::filesystem::path& file, int flags = SQLITE_OPEN_READONLY);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* get() const { return db_; }

    // Runs `statements` (one or more); throws with the engine's message on
    // the first it refuses.
    void Execute(const std::string& statements);

    // Calls `render` on every row of `query`; throws on failure.
    template <typename Render>
    void ForEachRow(const std::string& query, Render render) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_finalize(statement);
            throw std::runtime_error(message);
        }
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) render(statement);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

// A column of the row `statement` stands on, as stored; texts and blobs as
// their bytes.
Cell ColumnCell(sqlite3_stmt* statement, int column);

// Binds `value` to parameter `place` as it is; gives SQLite's result.
int BindCell(sqlite3_stmt* statement, int place, const Cell& value);

}  // namespace testing_db
