// For benchmarks only: a database library that forwards every call to the
// stand-in library and appends it, with its result, to the call log
// vemradb-calls.log in the working directory (format in call_log.h). Put
// beside a copy of the tool, it is bound in place of the stand-in.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/call_log.h"
#include "driver/vemradb.h"

namespace {

using bench::Op;

bench::LogWriter& Writer() {
    static bench::LogWriter writer("vemradb-calls.log");
    return writer;
}

CreateVemraDBFunction RealFactory() {
    static CreateVemraDBFunction factory = [] {
        void* library = dlopen(BENCH_STAND_IN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        void* symbol = library != nullptr ? dlsym(library, kCreateVemraDBExport) : nullptr;
        if (symbol == nullptr) {
            std::fprintf(stderr, "logging library: cannot bind %s: %s\n", BENCH_STAND_IN_LIBRARY, dlerror());
            std::abort();
        }
        return reinterpret_cast<CreateVemraDBFunction>(symbol);
    }();
    return factory;
}

class LoggingResultSet final : public DbResultSet {
public:
    LoggingResultSet(DbResultSet* real, uint32_t id) : real_(real), id_(id) {}

    void Unused0() override { real_->Unused0(); }
    void Unused1() override { real_->Unused1(); }
    bool IsEof() override { return real_->IsEof(); }
    int GetInt(int column) override {
        const int value = real_->GetInt(column);
        Writer().Begin(Op::Int);
        Writer().Int(value);
        return value;
    }
    const char* GetString(int column) override {
        const char* text = real_->GetString(column);
        Writer().Begin(Op::String);
        Writer().Byte(text == nullptr);
        Writer().Text(text);
        return text;
    }
    double GetDouble(int column) override {
        const double value = real_->GetDouble(column);
        Writer().Begin(Op::Double);
        Writer().Double(value);
        return value;
    }
    void Unused6() override { real_->Unused6(); }
    void MoveNext() override {
        real_->MoveNext();
        Writer().Begin(Op::Next);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Byte(!real_->IsEof());
    }
    void Release() override {
        real_->Release();
        Writer().Begin(Op::Release);
        Writer().Int(static_cast<int32_t>(id_));
        delete this;
    }

private:
    ~LoggingResultSet() = default;

    DbResultSet* real_;
    uint32_t id_;
};

class LoggingConnection final : public DbConnection {
public:
    LoggingConnection(DbConnection* real, uint32_t id) : real_(real), id_(id) {}

    int Open(const char* fileName, int mode, int flags) override {
        const int result = real_->Open(fileName, mode, flags);
        Writer().Begin(Op::Open);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(mode);
        Writer().Int(flags);
        Writer().Int(result);
        Writer().Text(fileName);
        return result;
    }
    void Unused1() override { real_->Unused1(); }
    void Unused2() override { real_->Unused2(); }
    int Execute(const char* statement) override {
        const int result = real_->Execute(statement);
        Writer().Begin(Op::Execute);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(result);
        Writer().Text(statement);
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        DbResultSet* real = nullptr;
        const int result = real_->Query(statement, &real);
        static uint32_t lastCursor = 0;
        const uint32_t id = real != nullptr ? ++lastCursor : 0;
        Writer().Begin(Op::Query);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(static_cast<int32_t>(id));
        Writer().Int(result);
        Writer().Byte(real != nullptr && !real->IsEof());
        Writer().Text(statement);
        if (real != nullptr) {
            *cursor = new LoggingResultSet(real, id);
        } else if (cursor != nullptr) {
            *cursor = nullptr;
        }
        return result;
    }
    void Unused5() override { real_->Unused5(); }
    void Unused6() override { real_->Unused6(); }
    void Unused7() override { real_->Unused7(); }
    void Unused8() override { real_->Unused8(); }
    void Close() override {
        real_->Close();
        Writer().Begin(Op::Close);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Flush();
        delete this;
    }

private:
    ~LoggingConnection() = default;

    DbConnection* real_;
    uint32_t id_;
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    DbConnection* real = RealFactory()();
    if (real == nullptr) return nullptr;
    static uint32_t lastConnection = 0;
    const uint32_t id = ++lastConnection;
    Writer().Begin(Op::Factory);
    Writer().Int(static_cast<int32_t>(id));
    return new (std::nothrow) LoggingConnection(real, id);
}
