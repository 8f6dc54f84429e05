// A test-only stand-in for the database library that forwards every call to
// the real stand-in and can end its own process abruptly: with
// DBUPGRADE_KILL_AFTER_EXECUTES=k it raises SIGKILL as soon as the k-th
// Execute of the process has returned, as a user closing the console or a
// power cut would. With DBUPGRADE_STATEMENT_LOG=<file> it appends every
// statement, its result and how long it took to that file, written at once
// so that a kill loses none of them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/forwarding_library.h"

namespace {

long ExecutesBeforeKill() {
    static const long limit = [] {
        const char* value = std::getenv("DBUPGRADE_KILL_AFTER_EXECUTES");
        return value != nullptr ? std::atol(value) : 0L;
    }();
    return limit;
}

// One record per statement:
// "<E|Q> <file> <result> <milliseconds> <length>\n<statement>\n".
void LogStatement(char kind, const std::string& file, int result, std::chrono::steady_clock::time_point started,
                  const char* statement) {
    static const int log = [] {
        const char* path = std::getenv("DBUPGRADE_STATEMENT_LOG");
        return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (log < 0) return;
    const size_t length = std::strlen(statement);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::string record = std::string(1, kind) + " " + file + " " + std::to_string(result) + " " +
                         std::to_string(took.count()) + " " + std::to_string(length) + "\n";
    record.append(statement, length);
    record += '\n';
    const char* data = record.data();
    size_t left = record.size();
    while (left > 0) {
        const ssize_t written = write(log, data, left);
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

class InterruptingConnection final : public forwarding::ForwardingConnection {
public:
    using ForwardingConnection::ForwardingConnection;

    int Open(const char* fileName, int mode, int flags) override {
        file_ = fileName;
        return ForwardingConnection::Open(fileName, mode, flags);
    }
    int Execute(const char* statement) override {
        static long executes = 0;
        const auto started = std::chrono::steady_clock::now();
        const int result = ForwardingConnection::Execute(statement);
        LogStatement('E', file_, result, started, statement);
        if (++executes == ExecutesBeforeKill()) raise(SIGKILL);
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        const auto started = std::chrono::steady_clock::now();
        const int result = ForwardingConnection::Query(statement, cursor);
        LogStatement('Q', file_, result, started, statement);
        return result;
    }

private:
    ~InterruptingConnection() override = default;

    std::string file_ = "-";
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    DbConnection* standIn = forwarding::StandInConnection();
    return standIn != nullptr ? new InterruptingConnection(standIn) : nullptr;
}
