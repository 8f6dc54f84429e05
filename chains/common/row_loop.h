// The row loop of the procedures: query, visit every row, release the cursor;
// and a row's integers read in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "chains/common/chain_connection.h"
#include "library/vemradb.h"

namespace upgrade {

using RowVisit = std::function<void(DbResultSet& row)>;

// The cursor of one query, for a procedure that sends something between the
// query and its first row (a transaction's begin). The cursor is released
// once: after its rows were visited, or with the object.
class QueryCursor {
public:
    QueryCursor(DbConnection& connection, const char* query);
    // Each row visited is counted in the connection's progress.
    QueryCursor(ChainConnection& connection, const char* query);
    ~QueryCursor();
    QueryCursor(const QueryCursor&) = delete;
    QueryCursor& operator=(const QueryCursor&) = delete;

    // False when the query failed or gave no cursor.
    explicit operator bool() const { return cursor_ != nullptr; }

    // Calls `visit` once per row, in order, then releases the cursor; does
    // nothing when the query gave no cursor.
    void ForEach(const RowVisit& visit);

private:
    DbResultSet* cursor_ = nullptr;
    ChainConnection* counted_ = nullptr;
};

// Runs `query` on `connection` and calls `visit` once per row, in order, then
// releases the cursor. Gives false, having visited nothing, when the query
// failed or gave no cursor.
bool ForEachRow(DbConnection& connection, const char* query, const RowVisit& visit);
// Each row visited is counted in the connection's progress.
bool ForEachRow(ChainConnection& connection, const char* query, const RowVisit& visit);

// As ForEachRow on a chain's connection, with "Begin Transaction;" sent once the query has given its
// cursor and "Commit Transaction;" after the cursor is released; neither
// result is looked at. A failed query sends neither.
bool ForEachRowInTransaction(ChainConnection& connection, const char* query, const RowVisit& visit);

// An integer column of the current row (a key, a count, a position) in full.
// GetInt keeps only the low 32 bits, which would turn 4294967306 into another
// row's key, 10; so the stored text is read instead when it is an integer's
// (an optional sign and digits, within 64 bits). Any other value (NULL, a
// real such as 1.5, other text) reads as GetInt reads it.
long long ReadInteger(DbResultSet& row, int column);

// A key that a composed statement's WHERE matches rows on, as ReadInteger
// reads it; nothing when it is NULL, which GetInt would read as 0, another
// row's key.
std::optional<long long> ReadMatchKey(DbResultSet& row, int column);

// Rows a procedure passes over because a key its statement would match on is
// NULL: counted, then named in one line on standard error,
// "<table>: <n> row(s) with no <key> passed over", when there were any.
class KeylessRows {
public:
    KeylessRows(const char* table, const char* key) : table_(table), key_(key) {}
    void Count() { ++rows_; }
    void Report() const;

private:
    const char* table_;
    const char* key_;
    size_t rows_ = 0;
};

// The integer in column 0 of the first row of `cursor`, in full as
// ReadInteger reads it, when it stands on one; `alsoRead` reads more of that
// row. The cursor is released here, once. A null cursor gives nothing. How a
// version query's own result counts is the caller's rule.
std::optional<int64_t> TakeFirstRowInteger(DbResultSet* cursor, const RowVisit& alsoRead = nullptr);

// The integer in column 0 of the first row of `query` on `db`; nothing when
// the query fails or gives no such row.
std::optional<int64_t> QueryFirstInteger(DbConnection& db, const char* query);

}  // namespace upgrade
