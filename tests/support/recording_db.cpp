#include "tests/support/recording_db.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/support/captured_console.h"

namespace testing_db {

std::string EngineText(double value) {
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value == 0.0 ? 0.0 : value);
    std::string written = text;
    if (written.find('.') == std::string::npos) written.insert(std::min(written.find('e'), written.size()), ".0");
    return written;
}

namespace {

// A cursor over scripted rows, reading columns with SQLite's conversions.
class RecordingResultSet final : public DbResultSet {
public:
    // The rows are copied, because Query passes a local vector that ends before the cursor is
    // read. The owner is held by reference and must outlive the cursor.
    RecordingResultSet(RecordingDb& owner, const std::vector<Row>& rows) : owner_(owner), rows_(rows) {}

    void Unused0() override {}
    void Unused1() override {}
    bool IsEof() override { return position_ >= rows_.size(); }
    // As SQLite reads a column as a 32-bit integer: the value as a 64-bit
    // integer (a double cut towards zero and held to the 64-bit range, a text
    // by its leading number), of which the low 32 bits are kept.
    int GetInt(int column) override {
        const Cell* cell = At(column);
        if (cell == nullptr) return 0;
        if (const auto* i = std::get_if<int64_t>(cell)) return static_cast<int>(*i);
        if (const auto* d = std::get_if<double>(cell)) return static_cast<int>(ToInt64(*d));
        if (const auto* s = std::get_if<std::string>(cell)) return static_cast<int>(std::strtoll(s->c_str(), nullptr, 10));
        return 0;
    }
    const char* GetString(int column) override {
        const Cell* cell = At(column);
        if (cell == nullptr || std::holds_alternative<std::monostate>(*cell)) return nullptr;
        if (const auto* s = std::get_if<std::string>(cell)) return s->c_str();
        if (const auto* i = std::get_if<int64_t>(cell)) text_ = std::to_string(*i);
        if (const auto* d = std::get_if<double>(cell)) {
            if (std::isnan(*d)) return nullptr;
            text_ = EngineText(*d);
        }
        return text_.c_str();
    }
    double GetDouble(int column) override {
        const Cell* cell = At(column);
        if (cell == nullptr) return 0.0;
        if (const auto* i = std::get_if<int64_t>(cell)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(cell)) return *d;
        if (const auto* s = std::get_if<std::string>(cell)) return std::strtod(s->c_str(), nullptr);
        return 0.0;
    }
    void Unused6() override {}
    void MoveNext() override {
        if (position_ < rows_.size()) ++position_;
    }
    void Release() override {
        owner_.CursorReleased();
        delete this;
    }

private:
    ~RecordingResultSet() = default;
    // The checks come before the cast because casting NaN or a value outside the 64-bit range is
    // undefined in C++. For example, 1e19 is held to INT64_MAX, whose low 32 bits GetInt then
    // gives as -1.
    static int64_t ToInt64(double value) {
        if (std::isnan(value)) return 0;
        if (value <= -9223372036854775808.0) return INT64_MIN;
        if (value >= 9223372036854775808.0) return INT64_MAX;
        return static_cast<int64_t>(value);
    }
    // Rows may differ in width: a column is checked against the current row, and past the last row
    // there is no cell at all.
    const Cell* At(int column) const {
        if (position_ >= rows_.size() || column < 0 || static_cast<size_t>(column) >= rows_[position_].size()) {
            return nullptr;
        }
        return &rows_[position_][static_cast<size_t>(column)];
    }

    RecordingDb& owner_;
    std::vector<Row> rows_;
    size_t position_ = 0;
    std::string text_;
};

RecordingFactory* installed = nullptr;

}  // namespace

std::vector<std::string> CallLog::Statements(const std::string& connection) const {
    std::vector<std::string> statements;
    for (const Call& call : calls) {
        // An empty name takes the statements of every connection.
        if ((call.operation == "Execute" || call.operation == "Query") &&
            (connection.empty() || call.connection == connection)) {
            statements.push_back(call.text);
        }
    }
    return statements;
}

bool RecordingDb::Fails(const std::string& statement) const {
    // A listed statement must match byte for byte. The predicate is tested for being set first,
    // since calling an empty std::function throws.
    return std::find(failing_.begin(), failing_.end(), statement) != failing_.end() ||
           (failWhen_ && failWhen_(statement));
}

int RecordingDb::Open(const char* fileName, int mode, int flags) {
    log_.calls.push_back({name_, "Open", std::string(fileName) + "," + std::to_string(mode) + "," + std::to_string(flags)});
    // The flags alone decide the result, so one connection can refuse an open and accept a second
    // try with other flags.
    return std::find(failingOpenFlags_.begin(), failingOpenFlags_.end(), flags) != failingOpenFlags_.end() ? 1 : 0;
}

int RecordingDb::Execute(const char* statement) {
    log_.calls.push_back({name_, "Execute", statement});
    if (std::find(endingTransaction_.begin(), endingTransaction_.end(), statement) != endingTransaction_.end()) {
        inTransaction_ = false;
        return 1;
    }
    if (Fails(statement)) return 1;
    // As the engine: no transaction begins inside another.
    const std::string text = statement;
    if (text == "Begin Transaction;" || text == "Begin Immediate Transaction;") {
        if (inTransaction_) return 1;
        inTransaction_ = true;
    } else if (text == "Commit Transaction;" || text == "Rollback Transaction;") {
        inTransaction_ = false;
    }
    if (const auto after = rowsAfter_.find(text); after != rowsAfter_.end()) {
        queries_[after->second.first] = after->second.second;
    }
    return 0;
}

int RecordingDb::Query(const char* statement, DbResultSet** cursor) {
    log_.calls.push_back({name_, "Query", statement});
    const bool failsWithCursor =
        std::find(failingWithCursor_.begin(), failingWithCursor_.end(), statement) != failingWithCursor_.end();
    // FailWithCursor wins over Fail and FailWhen for the same query, as such a query must get as
    // far as its cursor.
    if (Fails(statement) && !failsWithCursor) return 1;
    // The caller's cursor pointer is left untouched here, so it keeps whatever value it had before
    // the call.
    if (std::find(noCursor_.begin(), noCursor_.end(), statement) != noCursor_.end()) return 0;
    const auto scripted = queries_.find(statement);
    // Rows scripted for this exact query win over the row source; with neither, the cursor is
    // valid but empty.
    const std::vector<Row> rows =
        scripted != queries_.end() ? scripted->second : rowSource_ ? rowSource_(statement) : std::vector<Row>{};
    *cursor = new RecordingResultSet(*this, rows);
    ++openCursors_;
    return failsWithCursor ? 1 : 0;
}

void RecordingDb::Close() {
    log_.calls.push_back({name_, "Close", ""});
    closed_ = true;
}

RecordingDb& RecordingFactory::Add(const std::string& name) {
    connections.push_back(std::make_unique<RecordingDb>(name, log));
    return *connections.back();
}

void RecordingFactory::Install() { installed = this; }

DbConnection* RecordingFactory::Create() {
    // Gives nullptr when no factory is installed or when its connections have run out.
    if (installed == nullptr || installed->handedOut >= installed->connections.size()) return nullptr;
    return installed->connections[installed->handedOut++].get();
}

std::string Printed(const std::function<void()>& work) {
    CapturedConsole console;
    work();
    return console.output;
}

}  // namespace testing_db
