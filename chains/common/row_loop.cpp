/*
 * Runs a query and hands its rows one at a time to a callback, then releases the cursor, also when
 * the query failed but still gave one. The loop functions share one cursor object, which releases
 * on destruction whatever was not visited; the single-value readers release the cursor they are
 * given themselves. Integers are read from the stored text first, with the 32-bit read as the
 * fallback.
 */
#include "chains/common/row_loop.h"

#include <charconv>
#include <string>
#include <string_view>

#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "console/console.h"
#include "console/messages.h"

namespace upgrade {

QueryCursor::QueryCursor(DbConnection& connection, const char* query) {
    if (connection.Query(query, &cursor_) != 0 && cursor_ != nullptr) {
        // A cursor handed back with a failure is still the library's to free.
        cursor_->Release();
        cursor_ = nullptr;
    }
}

QueryCursor::QueryCursor(ChainConnection& connection, const char* query)
    : QueryCursor(static_cast<DbConnection&>(connection), query) {
    // Set once the delegated constructor has run the query; while it is null, as with a plain
    // connection, visited rows are not counted.
    counted_ = &connection;
}

QueryCursor::~QueryCursor() {
    if (cursor_ != nullptr) cursor_->Release();
}

void QueryCursor::ForEach(const RowVisit& visit) {
    if (cursor_ == nullptr) return;
    while (!cursor_->IsEof()) {
        visit(*cursor_);
        if (counted_ != nullptr) counted_->RowVisited();
        cursor_->MoveNext();
    }
    cursor_->Release();
    // Nulled so that the destructor does not release it a second time; another ForEach then
    // returns at once.
    cursor_ = nullptr;
}

bool ForEachRow(DbConnection& connection, const char* query, const RowVisit& visit) {
    QueryCursor rows(connection, query);
    if (!rows) return false;
    rows.ForEach(visit);
    return true;
}

bool ForEachRow(ChainConnection& connection, const char* query, const RowVisit& visit) {
    QueryCursor rows(connection, query);
    if (!rows) return false;
    rows.ForEach(visit);
    return true;
}

bool ForEachRowInTransaction(ChainConnection& connection, const char* query, const RowVisit& visit) {
    QueryCursor rows(connection, query);
    if (!rows) return false;
    Send(connection, kBeginTransaction);
    rows.ForEach(visit);
    Send(connection, kCommitTransaction);
    return true;
}

long long ReadInteger(DbResultSet& row, int column) {
    if (const char* stored = row.GetString(column); stored != nullptr) {
        std::string_view text(stored);
        // from_chars reads a minus sign but not a plus sign.
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be used up: "+42" gives 42, while "1.5" stops at the point and "+-5"
        // keeps its plus, so both go to GetInt.
        if (error == std::errc() && end == text.data() + text.size()) return value;
    }
    return row.GetInt(column);
}

std::optional<long long> ReadMatchKey(DbResultSet& row, int column) {
    if (row.GetString(column) == nullptr) return std::nullopt;
    return ReadInteger(row, column);
}

void KeylessRows::Report() const {
    if (rows_ == 0) return;
    PrintError(Text(rows_ == 1 ? Message::kKeylessRowPassedOver : Message::kKeylessRowsPassedOver,
                    {table_, std::to_string(rows_), key_}) +
               "\n");
}

std::optional<int64_t> TakeFirstRowInteger(DbResultSet* cursor, const RowVisit& alsoRead) {
    if (cursor == nullptr) return std::nullopt;
    std::optional<int64_t> value;
    if (!cursor->IsEof()) {
        value = ReadInteger(*cursor, 0);
        if (alsoRead) alsoRead(*cursor);
    }
    cursor->Release();
    return value;
}

std::optional<int64_t> QueryFirstInteger(DbConnection& db, const char* query) {
    DbResultSet* cursor = nullptr;
    const int result = db.Query(query, &cursor);
    // Taken before the result is looked at, because a failed query may still hand back a cursor
    // that has to be released.
    const std::optional<int64_t> value = TakeFirstRowInteger(cursor);
    if (result != 0) return std::nullopt;
    return value;
}

}  // namespace upgrade
