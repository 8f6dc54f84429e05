#include "chains/common/row_loop.h"

#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

// The cursor of `query`, or nullptr when the query failed or gave none.
DbResultSet* OpenCursor(DbConnection& connection, const char* query) {
    DbResultSet* cursor = nullptr;
    if (connection.Query(query, &cursor) != 0 || cursor == nullptr) {
        // A cursor handed back with a failure is still the library's to free.
        if (cursor != nullptr) cursor->Release();
        return nullptr;
    }
    return cursor;
}

void VisitAndRelease(DbResultSet& cursor, const std::function<void(DbResultSet& row)>& visit) {
    while (!cursor.IsEof()) {
        visit(cursor);
        cursor.MoveNext();
    }
    cursor.Release();
}

}  // namespace

bool ForEachRow(DbConnection& connection, const char* query, const std::function<void(DbResultSet& row)>& visit) {
    DbResultSet* cursor = OpenCursor(connection, query);
    if (cursor == nullptr) return false;
    VisitAndRelease(*cursor, visit);
    return true;
}

bool ForEachRowInTransaction(DbConnection& connection, const char* query,
                             const std::function<void(DbResultSet& row)>& visit) {
    DbResultSet* cursor = OpenCursor(connection, query);
    if (cursor == nullptr) return false;
    connection.Execute(kBeginTransaction);
    VisitAndRelease(*cursor, visit);
    connection.Execute(kCommitTransaction);
    return true;
}

}  // namespace upgrade
