// bench_engineless LOG: the tool's own cost without an engine. Runs the
// whole upgrade in-process against a library double that does no database
// work: every call is answered as the call log says the stand-in answered it
// in the logged run (results, rows, column values), so the chains take the
// same paths and compose the same statements. The pause is left out. Repeats
// the run and prints, for the fastest one:
//   seconds=S statements=K ns_per_statement=P
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/call_log.h"
#include "driver/database_room.h"
#include "driver/upgrade_run.h"
#include "library/vemradb.h"

namespace {

using bench::Op;
using bench::Record;

// The recorded calls, taken in order by whichever connection or cursor makes
// the next call. A call the log does not hold next means the run went
// another way than the logged one, which would make the figure meaningless.
class Script {
public:
    explicit Script(const std::vector<Record>& records) : records_(records) {}

    void Rewind() { next_ = 0; }
    const Record& Take(Op op) {
        if (next_ >= records_.size() || records_[next_].op != op) {
            std::fprintf(stderr, "engine-less run left the logged path at record %zu (wanted '%c')\n", next_,
                         static_cast<char>(op));
            std::exit(3);
        }
        return records_[next_++];
    }

private:
    const std::vector<Record>& records_;
    size_t next_ = 0;
};

Script* script = nullptr;
uint64_t statementsSent = 0;

class ScriptedResultSet final : public DbResultSet {
public:
    explicit ScriptedResultSet(bool onRow) : onRow_(onRow) {}

    void Unused0() override {}
    void Unused1() override {}
    bool IsEof() override { return !onRow_; }
    int GetInt(int) override { return script->Take(Op::Int).intValue; }
    const char* GetString(int) override {
        const Record& record = script->Take(Op::String);
        return record.isNull ? nullptr : record.text;
    }
    double GetDouble(int) override { return script->Take(Op::Double).doubleValue; }
    void Unused6() override {}
    void MoveNext() override { onRow_ = script->Take(Op::Next).onRow; }
    void Release() override {
        script->Take(Op::Release);
        delete this;
    }

private:
    ~ScriptedResultSet() = default;
    bool onRow_;
};

class ScriptedConnection final : public DbConnection {
public:
    int Open(const char*, int, int) override { return script->Take(Op::Open).result; }
    void Unused1() override {}
    void Unused2() override {}
    int Execute(const char*) override {
        ++statementsSent;
        return script->Take(Op::Execute).result;
    }
    int Query(const char*, DbResultSet** cursor) override {
        ++statementsSent;
        const Record& record = script->Take(Op::Query);
        if (record.cursor != 0) *cursor = new ScriptedResultSet(record.onRow);
        return record.result;
    }
    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    void Unused8() override {}
    void Close() override {
        script->Take(Op::Close);
        delete this;
    }

private:
    ~ScriptedConnection() = default;
};

DbConnection* CreateScripted() {
    script->Take(Op::Factory);
    return new (std::nothrow) ScriptedConnection();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CALL_LOG\n", argv[0]);
        return 2;
    }
    const bench::Log log(argv[1], true);
    Script recorded(log.records());
    script = &recorded;

    // The chains' console output goes nowhere; the result line to the real
    // standard output.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);

    upgrade::DatabaseVolumeRoom room;
    double fastest = 1e300;
    uint64_t statements = 0;
    double total = 0;
    for (int run = 0; run < 3 || (total < 2.0 && run < 1000); ++run) {
        recorded.Rewind();
        statementsSent = 0;
        const auto start = std::chrono::steady_clock::now();
        // No files to back up: the scripted connections stand for them.
        upgrade::RunUpgrade(&CreateScripted, std::nullopt, room, 0,
                            [](const upgrade::StoredVersions&) { return std::optional<std::string>("none"); });
        std::fflush(stdout);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
        total += elapsed.count();
        statements = statementsSent;
    }

    dup2(console, STDOUT_FILENO);
    std::printf("seconds=%.6f statements=%llu ns_per_statement=%.1f\n", fastest,
                static_cast<unsigned long long>(statements),
                statements > 0 ? fastest * 1e9 / static_cast<double>(statements) : 0.0);
    return 0;
}
