// For benchmarks only: a database library that forwards every call to the
// stand-in library and appends it, with its result, to the call log
// vemradb-calls.log in the working directory (format in call_log.h). Put
// beside a copy of the tool, it is bound in place of the stand-in.
#include <new>

#include "bench/call_log.h"
#include "tests/support/forwarding_library.h"

namespace {

using bench::Op;

bench::LogWriter& Writer() {
    static bench::LogWriter writer("vemradb-calls.log");
    return writer;
}

class LoggingResultSet final : public forwarding::ForwardingResultSet {
public:
    LoggingResultSet(DbResultSet* standIn, uint32_t id) : ForwardingResultSet(standIn), id_(id) {}

    int GetInt(int column) override {
        const int value = ForwardingResultSet::GetInt(column);
        Writer().Begin(Op::Int);
        Writer().Int(value);
        return value;
    }
    const char* GetString(int column) override {
        const char* text = ForwardingResultSet::GetString(column);
        Writer().Begin(Op::String);
        Writer().Byte(text == nullptr);
        Writer().Text(text);
        return text;
    }
    double GetDouble(int column) override {
        const double value = ForwardingResultSet::GetDouble(column);
        Writer().Begin(Op::Double);
        Writer().Double(value);
        return value;
    }
    void MoveNext() override {
        ForwardingResultSet::MoveNext();
        Writer().Begin(Op::Next);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Byte(!standIn()->IsEof());
    }
    void Release() override {
        const uint32_t id = id_;
        ForwardingResultSet::Release();
        Writer().Begin(Op::Release);
        Writer().Int(static_cast<int32_t>(id));
    }

private:
    ~LoggingResultSet() override = default;

    uint32_t id_;
};

class LoggingConnection final : public forwarding::ForwardingConnection {
public:
    LoggingConnection(DbConnection* standIn, uint32_t id) : ForwardingConnection(standIn), id_(id) {}

    int Open(const char* fileName, int mode, int flags) override {
        const int result = ForwardingConnection::Open(fileName, mode, flags);
        Writer().Begin(Op::Open);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(mode);
        Writer().Int(flags);
        Writer().Int(result);
        Writer().Text(fileName);
        return result;
    }
    int Execute(const char* statement) override {
        const int result = ForwardingConnection::Execute(statement);
        Writer().Begin(Op::Execute);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(result);
        Writer().Text(statement);
        return result;
    }
    // Hands back a logging cursor over the stand-in's.
    int Query(const char* statement, DbResultSet** cursor) override {
        DbResultSet* standInCursor = nullptr;
        const int result = ForwardingConnection::Query(statement, &standInCursor);
        static uint32_t lastCursor = 0;
        const uint32_t id = standInCursor != nullptr ? ++lastCursor : 0;
        Writer().Begin(Op::Query);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(static_cast<int32_t>(id));
        Writer().Int(result);
        Writer().Byte(standInCursor != nullptr && !standInCursor->IsEof());
        Writer().Text(statement);
        if (standInCursor != nullptr) {
            *cursor = new LoggingResultSet(standInCursor, id);
        } else if (cursor != nullptr) {
            *cursor = nullptr;
        }
        return result;
    }
    void Close() override {
        const uint32_t id = id_;
        ForwardingConnection::Close();
        Writer().Begin(Op::Close);
        Writer().Int(static_cast<int32_t>(id));
        Writer().Flush();
    }

private:
    ~LoggingConnection() override = default;

    uint32_t id_;
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    DbConnection* standIn = forwarding::StandInConnection();
    if (standIn == nullptr) return nullptr;
    static uint32_t lastConnection = 0;
    const uint32_t id = ++lastConnection;
    Writer().Begin(Op::Factory);
    Writer().Int(static_cast<int32_t>(id));
    return new (std::nothrow) LoggingConnection(standIn, id);
}
