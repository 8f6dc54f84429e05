#include "tests/support/forwarding_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace forwarding {

void ForwardingResultSet::Unused0() { standIn_->Unused0(); }
void ForwardingResultSet::Unused1() { standIn_->Unused1(); }
bool ForwardingResultSet::IsEof() { return standIn_->IsEof(); }
int ForwardingResultSet::GetInt(int column) { return standIn_->GetInt(column); }
const char* ForwardingResultSet::GetString(int column) { return standIn_->GetString(column); }
double ForwardingResultSet::GetDouble(int column) { return standIn_->GetDouble(column); }
void ForwardingResultSet::Unused6() { standIn_->Unused6(); }
void ForwardingResultSet::MoveNext() { standIn_->MoveNext(); }
// The object must have been made with new, and nothing may touch a member after the delete.
void ForwardingResultSet::Release() {
    standIn_->Release();
    delete this;
}

void ForwardingConnection::Close() {
    ForwardingDbConnection::Close();
    delete this;
}

DbConnection* StandInConnection() {
    static const CreateVemraDBFunction factory = [] {
        const char* chosen = std::getenv(kStandInVariable);
        const char* file = chosen != nullptr && *chosen != '\0' ? chosen : DBUPGRADE_STAND_IN_LIBRARY;
        void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        void* symbol = library != nullptr ? dlsym(library, kCreateVemraDBExport) : nullptr;
        if (symbol == nullptr) {
            std::fprintf(stderr, "forwarding library: cannot bind %s: %s\n", file, dlerror());
            std::abort();
        }
        return reinterpret_cast<CreateVemraDBFunction>(symbol);
    }();
    return factory();
}

std::optional<std::vector<std::string>> QueryPlan(DbConnection& connection, std::string_view statement) {
    const std::string query = "EXPLAIN QUERY PLAN " + std::string(statement);
    DbResultSet* rows = nullptr;
    const int result = connection.Query(query.c_str(), &rows);
    if (result != 0 || rows == nullptr) {
        // A cursor may have been handed out along with an error, and it is released here too.
        if (rows != nullptr) rows->Release();
        return std::nullopt;
    }
    std::vector<std::string> details;
    for (; !rows->IsEof(); rows->MoveNext()) {
        // Column 3 is the detail text, after id, parent and an unused one. A null becomes an empty
        // text, since a string cannot be built from a null pointer, and the row keeps its entry.
        const char* detail = rows->GetString(3);
        details.emplace_back(detail != nullptr ? detail : "");
    }
    rows->Release();
    return details;
}

}  // namespace forwarding
