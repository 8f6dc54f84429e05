// bench_replay LOG: the engine's share of a tool run. Replays the statements
// of a call log through SQLite directly, in the working directory, in the
// order the tool sent them: one connection per database file, each statement
// executed as it was sent, each query stepped through all its rows (as the
// tool moved its cursor) with every column of every row read. The log is
// loaded before the clock starts. Prints one line:
//   seconds=S cpu_seconds=C statements=K failed=F mismatches=M
//   engine_heap_peak=B checksum=X
// where `mismatches` counts statements whose success differs from the tool's.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "bench/call_log.h"
#include "vemradb_sqlite/one_statement.h"

namespace {

using bench::Op;
using bench::Record;

// Reads every column of the row the statement stands on, each in its stored
// type, as a caller that uses all of them would.
void ReadRow(sqlite3_stmt* statement, uint64_t& checksum) {
    const int columns = sqlite3_data_count(statement);
    for (int column = 0; column < columns; ++column) {
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER: checksum += static_cast<uint64_t>(sqlite3_column_int64(statement, column)); break;
            case SQLITE_FLOAT: checksum += static_cast<uint64_t>(sqlite3_column_double(statement, column)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                checksum += reinterpret_cast<uintptr_t>(sqlite3_column_blob(statement, column));
                checksum += static_cast<uint64_t>(sqlite3_column_bytes(statement, column));
                break;
            default: break;
        }
    }
}

// One statement alone, as the library takes it.
sqlite3_stmt* Prepare(sqlite3* db, const Record& record) {
    if (db == nullptr) return nullptr;
    return vemradb_sqlite::PrepareOneStatement(db, record.text, static_cast<int>(record.length) + 1).statement;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cursor {
    sqlite3_stmt* statement;
    bool onRow;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CALL_LOG (run in the directory of the databases)\n", argv[0]);
        return 2;
    }
    const bench::Log log(argv[1], false);

    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::map<std::string, sqlite3*> databases;         // by file name
    std::unordered_map<uint32_t, sqlite3*> connection;  // tool's connection -> database
    std::unordered_map<uint32_t, Cursor> cursors;
    uint64_t statements = 0, failed = 0, mismatches = 0, checksum = 0;

    auto counted = [&](bool succeeded, int32_t toolResult) {
        ++statements;
        if (!succeeded) ++failed;
        if (succeeded != (toolResult == 0)) ++mismatches;
    };

    for (const Record& record : log.records()) {
        switch (record.op) {
            case Op::Open: {
                sqlite3*& db = databases[record.text];
                if (db == nullptr && sqlite3_open_v2(record.text, &db, record.flags, nullptr) != SQLITE_OK) {
                    sqlite3_close_v2(db);
                    db = nullptr;
                }
                connection[record.connection] = db;
                break;
            }
            case Op::Execute: {
                sqlite3_stmt* statement = Prepare(connection[record.connection], record);
                int result = SQLITE_ERROR;
                if (statement != nullptr) {
                    do {
                        result = sqlite3_step(statement);
                        if (result == SQLITE_ROW) ReadRow(statement, checksum);
                    } while (result == SQLITE_ROW);
                    sqlite3_finalize(statement);
                }
                counted(result == SQLITE_DONE, record.result);
                break;
            }
            case Op::Query: {
                sqlite3_stmt* statement = Prepare(connection[record.connection], record);
                int result = SQLITE_ERROR;
                if (statement != nullptr) {
                    result = sqlite3_step(statement);
                    if (result == SQLITE_ROW) ReadRow(statement, checksum);
                }
                const bool succeeded = result == SQLITE_ROW || result == SQLITE_DONE;
                counted(succeeded, record.result);
                if (succeeded && record.cursor != 0) {
                    cursors[record.cursor] = {statement, result == SQLITE_ROW};
                } else {
                    sqlite3_finalize(statement);
                }
                break;
            }
            case Op::Next: {
                auto found = cursors.find(record.cursor);
                if (found == cursors.end() || !found->second.onRow) break;
                found->second.onRow = sqlite3_step(found->second.statement) == SQLITE_ROW;
                if (found->second.onRow) ReadRow(found->second.statement, checksum);
                break;
            }
            case Op::Release: {
                auto found = cursors.find(record.cursor);
                if (found == cursors.end()) break;
                sqlite3_finalize(found->second.statement);
                cursors.erase(found);
                break;
            }
            default: break;  // the tool's connections close; the replay keeps one per database
        }
    }
    for (auto& [name, db] : databases) sqlite3_close_v2(db);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double cpu = CpuSeconds() - cpuStart;

    std::printf(
        "seconds=%.6f cpu_seconds=%.6f statements=%llu failed=%llu mismatches=%llu engine_heap_peak=%lld "
        "checksum=%llu\n",
        elapsed.count(), cpu, static_cast<unsigned long long>(statements), static_cast<unsigned long long>(failed),
                static_cast<unsigned long long>(mismatches), static_cast<long long>(sqlite3_memory_highwater(0)),
                static_cast<unsigned long long>(checksum));
    return 0;
}
