#include "chains/common/row_loop.h"

#include <charconv>
#include <string_view>

#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {

QueryCursor::QueryCursor(DbConnection& connection, const char* query) {
    if (connection.Query(query, &cursor_) != 0 && cursor_ != nullptr) {
        // A cursor handed back with a failure is still the library's to free.
        cursor_->Release();
        cursor_ = nullptr;
    }
}

QueryCursor::~QueryCursor() {
    if (cursor_ != nullptr) cursor_->Release();
}

void QueryCursor::ForEach(const RowVisit& visit) {
    if (cursor_ == nullptr) return;
    while (!cursor_->IsEof()) {
        visit(*cursor_);
        cursor_->MoveNext();
    }
    cursor_->Release();
    cursor_ = nullptr;
}

bool ForEachRow(DbConnection& connection, const char* query, const RowVisit& visit) {
    QueryCursor rows(connection, query);
    if (!rows) return false;
    rows.ForEach(visit);
    return true;
}

bool ForEachRowInTransaction(DbConnection& connection, const char* query, const RowVisit& visit) {
    QueryCursor rows(connection, query);
    if (!rows) return false;
    Send(connection, kBeginTransaction);
    rows.ForEach(visit);
    Send(connection, kCommitTransaction);
    return true;
}

long long ReadKey(DbResultSet& row, int column) {
    if (const char* stored = row.GetString(column); stored != nullptr) {
        std::string_view text(stored);
        // from_chars reads a minus sign but not a plus sign.
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
        long long key = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (error == std::errc() && end == text.data() + text.size()) return key;
    }
    return row.GetInt(column);
}

std::optional<int32_t> TakeFirstRowInteger(DbResultSet* cursor, const RowVisit& alsoRead) {
    if (cursor == nullptr) return std::nullopt;
    std::optional<int32_t> value;
    if (!cursor->IsEof()) {
        value = cursor->GetInt(0);
        if (alsoRead) alsoRead(*cursor);
    }
    cursor->Release();
    return value;
}

}  // namespace upgrade
