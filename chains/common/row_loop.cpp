#include "chains/common/row_loop.h"

namespace upgrade {

bool ForEachRow(DbConnection& connection, const char* query, const std::function<void(DbResultSet& row)>& visit) {
    DbResultSet* cursor = nullptr;
    if (connection.Query(query, &cursor) != 0 || cursor == nullptr) {
        // A cursor handed back with a failure is still the library's to free.
        if (cursor != nullptr) cursor->Release();
        return false;
    }
    while (!cursor->IsEof()) {
        visit(*cursor);
        cursor->MoveNext();
    }
    cursor->Release();
    return true;
}

}  // namespace upgrade
