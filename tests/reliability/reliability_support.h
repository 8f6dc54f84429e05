// What the reliability tests share: runs of the real tool beside the
// interrupting library and its statement log; another process holding a
// database's write lock; small volumes; and exact dumps of database files through SQLite
// itself.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cell.h"
#include "tests/support/files.h"
#include "tests/support/tool_runner.h"

namespace reliability {

// The working directory as the process's own for a scope, put back on
// leaving it.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// The test-only library that forwards to the stand-in and can kill its
// process after a number of statements.
extern const char* const kInterruptingLibrary;

// One statement the interrupting library saw, in order.
struct LoggedStatement {
    bool query;        // Query rather than Execute
    std::string file;  // the file its connection opened
    int result;
    std::chrono::milliseconds took;
    std::string text;
    // The engine's plan for it just before it was sent, one detail line each
    // (SCAN or SEARCH ...), when the run asked for plans.
    std::string plan;
};
std::vector<LoggedStatement> ReadStatementLog(const std::filesystem::path& log);

// A run of the interrupting library over `directory` that logs its
// statements to `log` and, when `killAfter` is positive, is killed after that
// many Execute calls; `environment` (NAME=value) is added to the program's.
testing_db::ToolRun RunInterruptible(const std::filesystem::path& directory, const std::filesystem::path& log,
                                     long killAfter, const std::vector<std::string>& arguments = {},
                                     const std::vector<std::string>& environment = {});

// Waits until a run of the interrupting library started with
// DBUPGRADE_OPEN_GATE=<gate> is about to open its first database, after the
// tool's checks before the run; false when none got there within a minute.
// Removing `gate` lets the run go on.
bool ReachedTheGate(const std::filesystem::path& gate);

// An uninterrupted run of the interrupting library over `directory` whose
// statement log holds each statement's plan as well.
testing_db::ToolRun RunWithQueryPlans(const std::filesystem::path& directory, const std::filesystem::path& log);

// Another process that holds a transaction on a database file from
// construction until `release` has passed or the object is destroyed, and
// then rolls it back: a write transaction (BEGIN IMMEDIATE, the RESERVED
// lock), under which others may still read; an exclusive one (BEGIN
// EXCLUSIVE and a write), under which they may not; or a read transaction,
// under which writes can be made but not committed.
class LockHolder {
public:
    enum class Kind { Write, Exclusive, Read };
    LockHolder(const std::filesystem::path& file, std::chrono::milliseconds release, Kind kind = Kind::Write);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int child_ = -1;
    int release_ = -1;  // closed to end the transaction early
};

// Another process that keeps `file` open from construction until
// destruction: Open, for reading and writing with no lock, as an idle client
// would; Flock, created when missing and under an exclusive flock, as a
// running dbupgrade holds its lock file.
class FileHolder {
public:
    enum class Kind { Open, Flock };
    FileHolder(const std::filesystem::path& file, Kind kind);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

private:
    int child_ = -1;
};

// The names of the entries of `directory`.
std::set<std::string> EntryNames(const std::filesystem::path& directory);

// A tmpfs mounted on a directory for the object's life, its size rounded up
// to whole pages.
class Volume {
public:
    // Why a tmpfs cannot be mounted here (not root, or the mount refused), or
    // nothing when it can.
    static std::optional<std::string> Refused();

    Volume(const std::filesystem::path& directory, uintmax_t bytes);
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    void Resize(uintmax_t bytes);
    uintmax_t Used() const;

private:
    std::filesystem::path directory_;
};

// Columns left out of a dump: an INTEGER PRIMARY KEY column, whose values
// the engine assigns to rows inserted with NULL, and columns by name (any
// case).
struct LeftOut {
    bool key = false;
    std::set<std::string> columns;
};

// The rows of one table, in storage order, each rendered exactly (type and
// value of every column).
using TableDump = std::vector<std::string>;
TableDump DumpTable(const std::filesystem::path& file, const std::string& table, const LeftOut& leftOut = {});

// Every table of a database file by name; `leftOut` tells what each table's
// dump leaves out.
using DatabaseDump = std::map<std::string, TableDump>;
DatabaseDump DumpDatabase(const std::filesystem::path& file,
                          const std::function<LeftOut(const std::string& table)>& leftOut = nullptr);

// Both files of a run's directory by file name: the users' own tables (and
// the copies that table rebuilds keep of them) with their keys, other tables
// without the keys the engine assigns to rows inserted with NULL, which
// differ between runs that insert the same rows.
using Outcome = std::map<std::string, DatabaseDump>;
Outcome DumpOutcome(const std::filesystem::path& directory);

// How one table of an outcome differs from the same table of a reference.
struct Difference {
    size_t missing = 0;          // rows of the reference not found
    size_t extra = 0;            // further rows
    bool extraAreCopies = true;  // each further row equals a row of the reference
    bool newTable = false;
};
// The tables that differ, as "<file>:<table>"; empty when the outcome is
// exactly the reference, row for row.
std::map<std::string, Difference> CompareOutcomes(const Outcome& reference, const Outcome& outcome);
// One line for a test's message: each differing table with its counts.
std::string Describe(const std::map<std::string, Difference>& differences);

// The result of PRAGMA integrity_check ("ok" for a sound file), or the
// engine's message when the file cannot be read at all.
std::string IntegrityCheck(const std::filesystem::path& file);

// Rows of `query` on a file with the values as stored.
std::vector<testing_db::Row> SelectRows(const std::filesystem::path& file, const std::string& query);

// Stores one row, its values bound as they are (texts as their bytes).
void InsertRow(const std::filesystem::path& file, const std::string& table,
               const std::vector<std::pair<std::string, testing_db::Cell>>& values);

// A single integer query on a file; `fallback` when it gives no row or fails.
long long QueryInteger(const std::filesystem::path& file, const std::string& query, long long fallback);

// The support libraries' whole-file reader, by the name the tests use.
using testing_db::ReadBytes;

// The SHA-256 of a file as the system's own sha256sum computes it, apart
// from the tool's; empty when it cannot.
std::string Sha256Sum(const std::filesystem::path& file);

// The verdict on standard error of a plain run on the sample pair: its four
// refused statements each add what is already there.
extern const char kSampleVerdict[];

// What a run log's header says of the program after "dbupgrade ", as a
// regular expression: the version, then the bitness, the system and the
// computer in parentheses.
#define DBUPGRADE_HEADER_PROGRAM DBUPGRADE_VERSION R"( \(\d\d-bit, [^\n]*, computer [^\n]*\))"

// The log's line naming the library loaded, which the log alone holds.
extern const char kLibraryLoadedLine[];

// `log` without its lines naming the library loaded.
std::string WithoutLibraryLine(const std::string& log);
// Whether `errors` holds a complete verdict and nothing else.
bool OnlyACompleteVerdict(const std::string& errors);

// The progress lines on standard error of a plain run on the sample pair:
// the start and end of each chain.
extern const char kSampleProgress[];

// What the run log, and a file both streams go to, hold of a run that got
// to its chains: standard output with the progress lines of `errors` where
// each chain starts and ends, each on a line of its own, and the rest of
// `errors` after it (led by a line break when the output ends within a
// line and it does not begin with one). The backup line is left out.
std::string AsTheLogHoldsIt(const std::string& output, const std::string& errors);

}  // namespace reliability
