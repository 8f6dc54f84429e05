// A test-only stand-in for the database library that forwards every call to
// the real stand-in and can end its own process abruptly: with
// DBUPGRADE_KILL_AFTER_EXECUTES=k it raises SIGKILL as soon as the k-th
// Execute of the process has returned, as a user closing the console or a
// power cut would. With DBUPGRADE_STATEMENT_LOG=<file> it appends every
// statement, its result and how long it took to that file, written at once
// so that a kill loses none of them; with DBUPGRADE_QUERY_PLANS set as well,
// each statement's record is preceded by the engine's plan for it, asked on
// the same connection just before it is sent (inside the step's
// transaction, so that an index the step made counts). With
// DBUPGRADE_FILL_AFTER=<text> and DBUPGRADE_FILL_FILE=<file>, the first
// Execute of a statement beginning with that text is followed by writing
// <file> until its volume is full, as another program filling the disk at
// that moment would. With DBUPGRADE_OPEN_GATE=<file>, the first Open of the
// process creates <file> and waits until it is removed (a minute at most),
// so that a test can take a lock after the tool's checks before the run and
// before its first statement.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/forwarding_library.h"

namespace {

long ExecutesBeforeKill() {
    static const long limit = [] {
        const char* value = std::getenv("DBUPGRADE_KILL_AFTER_EXECUTES");
        return value != nullptr ? std::atol(value) : 0L;
    }();
    return limit;
}

bool QueryPlansWanted() {
    static const bool wanted = std::getenv("DBUPGRADE_QUERY_PLANS") != nullptr;
    return wanted;
}

int StatementLog() {
    static const int log = [] {
        const char* path = std::getenv("DBUPGRADE_STATEMENT_LOG");
        return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return log;
}

// Writes the fill file, once, after the statement DBUPGRADE_FILL_AFTER names.
void FillVolumeAfter(const char* statement) {
    static const char* const after = std::getenv("DBUPGRADE_FILL_AFTER");
    static const char* const file = std::getenv("DBUPGRADE_FILL_FILE");
    static bool filled = false;
    if (filled || after == nullptr || file == nullptr || std::string(statement).rfind(after, 0) != 0) return;
    filled = true;
    const int fill = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fill < 0) return;
    const std::vector<char> block(1 << 20, 'f');
    // Down to single bytes, so that not even the rest of a block is left.
    for (size_t size = block.size(); size > 0;) {
        if (write(fill, block.data(), size) <= 0) size /= 2;
    }
    close(fill);
}

void WaitAtTheGate() {
    static const char* const gate = std::getenv("DBUPGRADE_OPEN_GATE");
    static bool passed = false;
    if (passed || gate == nullptr) return;
    passed = true;
    const int created = open(gate, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (created < 0) return;
    close(created);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (access(gate, F_OK) == 0 && std::chrono::steady_clock::now() < giveUp) usleep(1000);
}

// One record per statement:
// "<E|Q> <file> <result> <milliseconds> <length>\n<statement>\n", and one
// per plan: "P <file> 0 0 <length>\n<detail lines>\n".
void WriteRecord(char kind, const std::string& file, int result, std::chrono::milliseconds took,
                 const std::string& text) {
    const int log = StatementLog();
    if (log < 0) return;
    std::string record = std::string(1, kind) + " " + file + " " + std::to_string(result) + " " +
                         std::to_string(took.count()) + " " + std::to_string(text.size()) + "\n" + text + "\n";
    const char* data = record.data();
    size_t left = record.size();
    while (left > 0) {
        const ssize_t written = write(log, data, left);
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

void LogStatement(char kind, const std::string& file, int result, std::chrono::steady_clock::time_point started,
                  const char* statement) {
    WriteRecord(kind, file, result,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started),
                statement);
}

// The plan's detail lines, each ended by a line end; empty when the engine
// cannot plan the statement.
std::string QueryPlanLines(DbConnection& connection, const char* statement) {
    const auto details = forwarding::QueryPlan(connection, statement);
    std::string lines;
    if (details) {
        for (const std::string& detail : *details) lines += detail + "\n";
    }
    return lines;
}

class InterruptingConnection final : public forwarding::ForwardingConnection {
public:
    using ForwardingConnection::ForwardingConnection;

    int Open(const char* fileName, int mode, int flags) override {
        WaitAtTheGate();
        file_ = fileName;
        return ForwardingConnection::Open(fileName, mode, flags);
    }
    int Execute(const char* statement) override {
        static long executes = 0;
        LogQueryPlan(statement);
        const auto started = std::chrono::steady_clock::now();
        const int result = ForwardingConnection::Execute(statement);
        LogStatement('E', file_, result, started, statement);
        FillVolumeAfter(statement);
        if (++executes == ExecutesBeforeKill()) raise(SIGKILL);
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        LogQueryPlan(statement);
        const auto started = std::chrono::steady_clock::now();
        const int result = ForwardingConnection::Query(statement, cursor);
        LogStatement('Q', file_, result, started, statement);
        return result;
    }

private:
    ~InterruptingConnection() override = default;

    void LogQueryPlan(const char* statement) {
        if (QueryPlansWanted()) WriteRecord('P', file_, 0, {}, QueryPlanLines(*standIn(), statement));
    }

    std::string file_ = "-";
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    DbConnection* standIn = forwarding::StandInConnection();
    return standIn != nullptr ? new InterruptingConnection(standIn) : nullptr;
}
