// For benchmarks only: a database library that forwards every call to the
// stand-in library and appends it, with its result, to the call log
// vemradb-calls.log in the working directory (format in call_log.h). Put
// beside a copy of the tool, it is bound in place of the stand-in.
//
// It also counts the statements by form and times them, and takes the query
// plan of each form when its first statement is sent, on the same connection
// just before it: the file vemradb-forms.txt (format in statement_forms.h),
// written again whenever a connection closes. The plan queries go to the
// stand-in alone, not to the call log, and their cursors are released before
// the statement is forwarded, so the tool and the replay see the run as
// without them.
#include <chrono>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/call_log.h"
#include "bench/statement_forms.h"
#include "tests/support/forwarding_library.h"

namespace {

using bench::Op;
using bench::StatementForm;
using Clock = std::chrono::steady_clock;

bench::LogWriter& Writer() {
    static bench::LogWriter writer("vemradb-calls.log");
    return writer;
}

// The forms of the run by database and form; the map's nodes stay where
// they are, so a cursor keeps a pointer to its statement's form.
class Forms {
public:
    // The form of `statement` on `connection`, which opened `database`; a
    // new form gets the plan of this statement.
    StatementForm& Of(DbConnection& connection, const std::string& database, const char* statement) {
        const std::string_view text = statement != nullptr ? statement : "";
        std::string form = bench::FormOf(text);
        StatementForm& found = forms_[database + '\n' + form];
        if (found.count == 0) {
            found.database = database;
            found.form = std::move(form);
            if (bench::HasPlan(text)) found.plan = Plan(connection, text);
            ordered_.push_back(&found);
        }
        ++found.count;
        return found;
    }

    void Write() const { bench::WriteForms("vemradb-forms.txt", ordered_); }

private:
    static std::string Plan(DbConnection& connection, std::string_view statement) {
        const auto details = forwarding::QueryPlan(connection, statement);
        if (!details) return "(refused)";
        std::string plan;
        for (const std::string& detail : *details) plan += (plan.empty() ? "" : "; ") + detail;
        return plan;
    }

    std::unordered_map<std::string, StatementForm> forms_;
    std::vector<const StatementForm*> ordered_;
};

Forms& AllForms() {
    static Forms forms;
    return forms;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class LoggingResultSet final : public forwarding::ForwardingResultSet {
public:
    LoggingResultSet(DbResultSet* standIn, uint32_t id, StatementForm& form)
        : ForwardingResultSet(standIn), id_(id), form_(form) {}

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
        const Clock::time_point start = Clock::now();
        ForwardingResultSet::MoveNext();
        form_.seconds += SecondsSince(start);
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
    StatementForm& form_;
};

class LoggingConnection final : public forwarding::ForwardingConnection {
public:
    LoggingConnection(DbConnection* standIn, uint32_t id) : ForwardingConnection(standIn), id_(id) {}

    int Open(const char* fileName, int mode, int flags) override {
        const int result = ForwardingConnection::Open(fileName, mode, flags);
        database_ = fileName != nullptr ? fileName : "";
        Writer().Begin(Op::Open);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(mode);
        Writer().Int(flags);
        Writer().Int(result);
        Writer().Text(fileName);
        return result;
    }
    int Execute(const char* statement) override {
        StatementForm& form = AllForms().Of(*standIn(), database_, statement);
        const Clock::time_point start = Clock::now();
        const int result = ForwardingConnection::Execute(statement);
        form.seconds += SecondsSince(start);
        Writer().Begin(Op::Execute);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(result);
        Writer().Text(statement);
        return result;
    }
    // Hands back a logging cursor over the stand-in's.
    int Query(const char* statement, DbResultSet** cursor) override {
        StatementForm& form = AllForms().Of(*standIn(), database_, statement);
        DbResultSet* standInCursor = nullptr;
        const Clock::time_point start = Clock::now();
        const int result = ForwardingConnection::Query(statement, &standInCursor);
        form.seconds += SecondsSince(start);
        static uint32_t lastCursor = 0;
        const uint32_t id = standInCursor != nullptr ? ++lastCursor : 0;
        Writer().Begin(Op::Query);
        Writer().Int(static_cast<int32_t>(id_));
        Writer().Int(static_cast<int32_t>(id));
        Writer().Int(result);
        Writer().Byte(standInCursor != nullptr && !standInCursor->IsEof());
        Writer().Text(statement);
        if (standInCursor != nullptr) {
            *cursor = new LoggingResultSet(standInCursor, id, form);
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
        AllForms().Write();
    }

private:
    ~LoggingConnection() override = default;

    uint32_t id_;
    std::string database_;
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
