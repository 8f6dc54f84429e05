// A recording double of the database library: connections whose statements
// succeed or fail as a test scripts them, whose queries give scripted rows,
// and which log every call, with the connection's name, in one shared log.
// As the engine, a connection refuses a transaction's begin while it is in
// one (begun and neither committed nor rolled back).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chains/common/disk_room.h"
#include "library/vemradb.h"
#include "tests/support/cell.h"
#include "tests/support/chain_databases.h"

namespace testing_db {

struct Call {
    std::string connection;  // the connection's name
    std::string operation;   // "Open", "Execute", "Query", "Close"
    std::string text;        // the statement, or for Open "name,mode,flags"
    bool operator==(const Call&) const = default;
};

// The log every connection of one test writes to.
struct CallLog {
    std::vector<Call> calls;
    // Only the statements sent (Execute and Query), in order.
    std::vector<std::string> Statements(const std::string& connection = "") const;
};

class RecordingDb final : public DbConnection {
public:
    RecordingDb(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}

    // Scripting.
    void FailOpen(int flags) { failingOpenFlags_.push_back(flags); }
    void Fail(const std::string& statement) { failing_.push_back(statement); }
    // A statement that fails and ends the connection's transaction with it,
    // as the engine does after some write errors.
    void FailEndingTransaction(const std::string& statement) { endingTransaction_.push_back(statement); }
    void FailWhen(std::function<bool(const std::string&)> predicate) { failWhen_ = std::move(predicate); }
    void FailEverything() {
        FailWhen([](const std::string&) { return true; });
    }
    void Rows(const std::string& query, std::vector<Row> rows) { queries_[query] = std::move(rows); }
    // Once `statement` has gone through, `query` gives `rows`: a version
    // read after its stamp.
    void RowsAfter(const std::string& statement, const std::string& query, std::vector<Row> rows) {
        rowsAfter_[statement] = {query, std::move(rows)};
    }
    // Rows for every query that Rows does not script.
    void RowsFrom(std::function<std::vector<Row>(const std::string& query)> source) { rowSource_ = std::move(source); }
    // A query that gives 0 but no cursor.
    void NoCursor(const std::string& query) { noCursor_.push_back(query); }
    // A query that fails and still hands back a cursor over its rows.
    void FailWithCursor(const std::string& query) { failingWithCursor_.push_back(query); }

    const std::string& name() const { return name_; }
    bool closed() const { return closed_; }
    // Cursors handed out and not yet released.
    int openCursors() const { return openCursors_; }

    int Open(const char* fileName, int mode, int flags) override;
    void Unused1() override {}
    void Unused2() override {}
    int Execute(const char* statement) override;
    int Query(const char* statement, DbResultSet** cursor) override;
    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    void Unused8() override {}
    void Close() override;

    void CursorReleased() { --openCursors_; }

private:
    bool Fails(const std::string& statement) const;

    std::string name_;
    CallLog& log_;
    std::vector<int> failingOpenFlags_;
    std::vector<std::string> failing_;
    std::vector<std::string> endingTransaction_;
    std::function<bool(const std::string&)> failWhen_;
    std::map<std::string, std::vector<Row>> queries_;
    std::function<std::vector<Row>(const std::string&)> rowSource_;
    std::map<std::string, std::pair<std::string, std::vector<Row>>> rowsAfter_;
    std::vector<std::string> noCursor_;
    std::vector<std::string> failingWithCursor_;
    bool closed_ = false;
    int openCursors_ = 0;
    bool inTransaction_ = false;
};

// A factory that hands out scripted connections in order; the test scripts
// each one before the run and reads them afterwards.
class RecordingFactory {
public:
    // The connections the driver receives, in order: main, first arbitrage,
    // second arbitrage.
    RecordingDb& Add(const std::string& name);
    // The library's factory, as the driver calls it.
    static DbConnection* Create();
    // Makes this factory the one `Create` draws from.
    void Install();

    CallLog log;
    std::vector<std::unique_ptr<RecordingDb>> connections;
    size_t handedOut = 0;
};

// A disk whose figures the test sets: by default ample room.
class ScriptedRoom final : public upgrade::DiskRoom {
public:
    std::optional<upgrade::DiskFigures> Measure() override { return measure(); }
    std::function<std::optional<upgrade::DiskFigures>()> measure = [] {
        return upgrade::DiskFigures{uint64_t{1} << 40, 0};
    };
};

// A main and an arbitrage recording connection with one log, handed to the
// chain, step or procedure under test as its databases.
struct RecordingDatabases {
    CallLog log;
    RecordingDb main{"main", log};
    RecordingDb arbitrage{"arbitrage", log};
    ChainDatabases chains{main, arbitrage};
    const upgrade::Databases& databases = chains.databases;
    ScriptedRoom room;
    upgrade::Progress& progress = chains.progress;
};

// A real as the engine writes it as text: 15 significant digits, and ".0"
// after a whole number ("3.0", 1e20 as "1.0e+20"); infinities as "Inf" and
// "-Inf", and zero without its sign. (A NaN the engine stores as NULL, and
// the double reads it as a null text.)
std::string EngineText(double value);

// Runs `work`, giving what it printed.
std::string Printed(const std::function<void()>& work);

}  // namespace testing_db
