/*
 * Runs the upgrade tool under a library that logs its statements and can kill it, holds its files
 * from a second process, bounds its disk space with a tmpfs, and compares what two runs leave in
 * the databases. LockHolder and FileHolder fork a child that reports through a pipe once it has
 * the file; their constructors return only then, and their destructors end and reap it. For a
 * comparison, DumpOutcome turns the rows of both databases into tagged text, CompareOutcomes sets
 * them against a reference as multisets, and Describe words the result. Other helpers read or
 * insert single rows, or rebuild from the tool's two output streams the text its run log should
 * hold.
 */
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"

namespace reliability {
namespace fs = std::filesystem;

// The path comes from the build as a macro. RunInterruptible and RunWithQueryPlans hand the
// library to the tool and steer it by environment variables.
const char* const kInterruptingLibrary = DBUPGRADE_INTERRUPTING_LIBRARY;

namespace {

using testing_db::SqliteFile;

// `value` after the letter of its type; not "T" + value, for which GCC 12 at
// -O3 gives a false -Wrestrict.
std::string Tagged(char tag, std::string_view value) {
    std::string text(1, tag);
    text.append(value);
    return text;
}

// The leading letter keeps values of different types apart: the integer 1 gives "I1", the text '1'
// "T1", the real 1.0 "R1", the blob 01 "B01", and NULL plain "N".
std::string RenderColumn(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return "N";
        case SQLITE_INTEGER:
            return Tagged('I', std::to_string(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT: {
            char text[64];
            // 17 significant digits are enough to tell any two different doubles apart; 0.1 comes
            // out as "R0.10000000000000001".
            std::snprintf(text, sizeof text, "R%.17g", sqlite3_column_double(statement, column));
            return text;
        }
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            // The length comes from SQLite, not from a terminating zero, so text with a zero byte
            // inside is kept whole.
            return Tagged('T', std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
        }
        default: {
            // SQLite gives a null pointer for an empty blob. Its length is then 0, so the loop
            // does not touch the pointer and the result is "B".
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
            std::string hex = "B";
            for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
                hex += pair;
            }
            return hex;
        }
    }
}

// For names, types and messages. NULL becomes an empty string and text ends at its first zero
// byte, so row contents go through RenderColumn instead.
std::string Text(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text != nullptr ? text : "";
}

std::string Lower(std::string text) {
    // std::tolower is defined for values of unsigned char and EOF alone; where char is signed, a
    // byte of a non-ASCII name would be negative without the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Makes a name fit for SQL whatever it holds, keywords and spaces included. An inner quote is
// doubled: a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// A record is a header line with kind, file, result, milliseconds and length, then that many bytes
// of text and a line end. A header ending in "3 9" thus stands for 3 ms and the next 9 bytes. The
// length is needed because a statement may itself hold line breaks.
std::vector<LoggedStatement> ReadStatementLog(const fs::path& log) {
    std::vector<LoggedStatement> statements;
    if (!fs::exists(log)) return statements;
    std::istringstream in(ReadBytes(log));
    std::string header;
    std::string plan;
    while (std::getline(in, header)) {
        std::istringstream fields(header);
        char kind = 0;
        LoggedStatement statement;
        size_t length = 0;
        long long took = 0;
        // A killed tool can leave its last record cut short. Reading ends at the first header that
        // does not parse, or at a text shorter than announced, and the records before it are kept.
        if (!(fields >> kind >> statement.file >> statement.result >> took >> length)) break;
        statement.took = std::chrono::milliseconds(took);
        statement.query = kind == 'Q';
        statement.text.resize(length);
        if (!in.read(statement.text.data(), static_cast<std::streamsize>(length))) break;
        // Steps over the line end after the text; otherwise the next getline would read an empty
        // header and end the loop.
        in.ignore(1);
        // A record of kind P is the query plan of the statement that follows. It is held back and
        // not listed as a statement.
        if (kind == 'P') {
            plan = std::move(statement.text);
            continue;
        }
        // Taking the plan also empties it, so a statement logged without one does not inherit that
        // of an earlier statement.
        statement.plan = std::exchange(plan, {});
        statements.push_back(std::move(statement));
    }
    return statements;
}

testing_db::ToolRun RunInterruptible(const fs::path& directory, const fs::path& log, long killAfter,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) {
    testing_db::ToolOptions options;
    options.library = kInterruptingLibrary;
    options.environment = environment;
    options.environment.push_back("DBUPGRADE_STATEMENT_LOG=" + log.string());
    // With killAfter at zero or below the variable is not set: the tool runs to its end and its
    // statements are merely logged.
    if (killAfter > 0) options.environment.push_back("DBUPGRADE_KILL_AFTER_EXECUTES=" + std::to_string(killAfter));
    return testing_db::RunTool(directory, arguments, options);
}

// Waits for a file that another process creates, looking every millisecond. False means that a
// minute passed without it; the steady clock keeps that limit apart from changes of the system's
// time.
bool ReachedTheGate(const fs::path& gate) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(gate)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

testing_db::ToolRun RunWithQueryPlans(const fs::path& directory, const fs::path& log) {
    testing_db::ToolOptions options;
    options.library = kInterruptingLibrary;
    // With plans asked for, the log also gets the P records that ReadStatementLog attaches to the
    // statements.
    options.environment = {"DBUPGRADE_STATEMENT_LOG=" + log.string(), "DBUPGRADE_QUERY_PLANS=1"};
    return testing_db::RunTool(directory, {}, options);
}

// The child holds the lock in a SQLite transaction. `ready` carries one byte from child to parent
// once the lock is taken; nothing is ever written to `hold`, whose closing by the parent is the
// signal to let go.
LockHolder::LockHolder(const fs::path& file, std::chrono::milliseconds release, Kind kind) {
    // Not inherited by the tool, whose copy would keep the holder waiting.
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(hold, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    child_ = fork();
    if (child_ == 0) {
        // Nor by this child, which no exec follows: another holder's end
        // kept here would keep that holder waiting.
        for (int fd = 3; fd < 1024; ++fd) {
            // The two ends kept are the ones the child uses. Its own copy of hold[1] must go too:
            // with it open, the pipe would not count as closed when the parent closes its end.
            if (fd != ready[1] && fd != hold[0]) close(fd);
        }
        sqlite3* db = nullptr;
        // Under BEGIN EXCLUSIVE alone a journal mode other than the default
        // would still let readers in; a write makes sure.
        const char* begin = kind == Kind::Write       ? "BEGIN IMMEDIATE;"
                            : kind == Kind::Exclusive ? "BEGIN EXCLUSIVE; CREATE TABLE dbupgrade_test_lock(x);"
                                                      : "BEGIN; SELECT count(*) FROM sqlite_master;";
        // Opened without the create flag, so a missing file is a failure and not a new database.
        // For the reading kind, BEGIN locks nothing by itself; the SELECT takes the shared lock,
        // which stays until the transaction ends.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
            // _exit skips the exit handlers and the buffered output the child copied from the test
            // process. The parent sees the pipe close without a byte and throws.
            _exit(1);
        }
        const char byte = 'l';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        // Until `release` has passed or the parent closes its end.
        pollfd released{hold[0], POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + release;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            // The wait is cut into pieces of at most 60000 ms, so the cast to int cannot overflow:
            // a release of 150 s is waited for as 60, 60 and 30. An interrupted poll goes round
            // again with the time that is left.
            const int waited = poll(&released, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
            if (waited > 0 || (waited < 0 && errno != EINTR)) break;
        }
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    // The parent has to drop its copy of the writing end, or the read below would block for good
    // when the child fails and exits.
    close(ready[1]);
    close(hold[0]);
    release_ = hold[1];
    char byte = 0;
    // Blocks until the child has the lock or is gone: one byte means locked, end of file means
    // failed. The test therefore never goes on before the lock stands.
    const bool locked = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!locked) {
        // A constructor that throws gets no destructor call, so the pipe is closed and the child
        // reaped here.
        close(release_);
        waitpid(child_, nullptr, 0);
        throw std::runtime_error("cannot lock " + file.string());
    }
}

// Holds a file without SQLite: the child either just keeps it open for reading and writing, or
// takes an exclusive flock on it. It goes on until the destructor kills it, with no time limit as
// LockHolder has.
FileHolder::FileHolder(const fs::path& file, Kind kind) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
        close(ready[0]);
        // Kind::Open needs the file to exist. The other kind creates it if need be, so a lock file
        // can be held before the tool has made it.
        const int descriptor = kind == Kind::Open ? open(file.c_str(), O_RDWR | O_CLOEXEC)
                                                  : open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0 || (kind == Kind::Flock && flock(descriptor, LOCK_EX) != 0)) _exit(1);
        const char byte = 'h';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        // pause returns after a handled signal, so it is called again and again; the child ends by
        // being killed.
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool held = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!held) {
        waitpid(child_, nullptr, 0);
        throw std::runtime_error("cannot hold " + file.string());
    }
}

FileHolder::~FileHolder() {
    // Killing is enough here, as there is no transaction to undo: the system closes the descriptor
    // and with it lifts the flock. Waiting for the child makes sure that this has happened on
    // return.
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
}

// Lists subfolders and hidden names as well as files. A missing directory throws, so an empty set
// does mean an empty directory.
std::set<std::string> EntryNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

std::optional<std::string> Volume::Refused() {
    // Found out once per process by really mounting a small tmpfs, and remembered. Holds the
    // reason when mounting is not possible, and nothing when it is; tests ask before they make a
    // Volume.
    static const std::optional<std::string> refused = []() -> std::optional<std::string> {
        if (geteuid() != 0) return "not root";
        testing_db::ScratchDirectory probe;
        if (mount("tmpfs", probe.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
            return std::string("mount refused: ") + std::strerror(errno);
        }
        // Unmounted before the probe's folder is destroyed at the end of the function.
        umount2(probe.path().c_str(), MNT_DETACH);
        return std::nullopt;
    }();
    return refused;
}

namespace {

// Rounds up to whole pages: 5000 bytes become 8192, while 65536 stays as it is. Zero gives
// "size=0", which tmpfs takes as no limit, so a small volume needs at least one byte.
std::string VolumeSize(uintmax_t bytes) {
    constexpr uintmax_t kPage = 4096;
    return "size=" + std::to_string((bytes + kPage - 1) / kPage * kPage);
}

}  // namespace

// While the volume is mounted, it hides whatever the directory held before; that shows again after
// the destructor.
Volume::Volume(const fs::path& directory, uintmax_t bytes) : directory_(directory) {
    fs::create_directories(directory);
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, VolumeSize(bytes).c_str()) != 0) {
        throw std::runtime_error("cannot mount a tmpfs on " + directory.string() + ": " + std::strerror(errno));
    }
}

Volume::~Volume() { umount2(directory_.c_str(), MNT_DETACH); }

void Volume::Resize(uintmax_t bytes) {
    // A remount changes the limit and keeps the files, so room can be given or taken while a test
    // goes on. Shrinking below what is in use is refused and throws.
    if (mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT, VolumeSize(bytes).c_str()) != 0) {
        throw std::runtime_error("cannot resize the tmpfs on " + directory_.string() + ": " + std::strerror(errno));
    }
}

uintmax_t Volume::Used() const {
    struct statvfs figures {};
    statvfs(directory_.c_str(), &figures);
    // All blocks less the free ones, times the block size: 256 blocks with 200 free at 4096 bytes
    // make 229376. Should statvfs fail, the zeroed figures give 0.
    return (figures.f_blocks - figures.f_bfree) * figures.f_frsize;
}

// Rolled back, not killed: a holder killed after its write would leave a
// journal for the next reader of the file to roll back.
LockHolder::~LockHolder() {
    // Closing the pipe wakes the child's poll, and it rolls back and exits. The wait after it
    // means that the lock is gone when the destructor returns, even if `release` had not passed
    // yet.
    close(release_);
    waitpid(child_, nullptr, 0);
}

DatabaseDump DumpDatabase(const fs::path& file, const std::function<LeftOut(const std::string& table)>& leftOut) {
    std::vector<std::string> tables;
    SqliteFile(file).ForEachRow("select name from sqlite_master where type='table' order by name;",
                              [&](sqlite3_stmt* row) { tables.push_back(Text(row, 0)); });
    DatabaseDump dump;
    // An empty leftOut function means that nothing is left out. The names were collected first, so
    // each table is read over a connection of its own.
    for (const std::string& table : tables) dump[table] = DumpTable(file, table, leftOut ? leftOut(table) : LeftOut{});
    return dump;
}

// Gives one string per row. With the key left out, the row (7, 'x') of a table with an integer
// primary key becomes "Tx"; otherwise it is "I7" and "Tx" with the separator between them.
TableDump DumpTable(const fs::path& file, const std::string& table, const LeftOut& leftOut) {
    SqliteFile db(file);
    std::set<int> skipped;
    int keyColumns = 0, integerKey = -1;
    db.ForEachRow("PRAGMA table_info(" + QuotedName(table) + ");", [&](sqlite3_stmt* row) {
        const int column = sqlite3_column_int(row, 0);
        // Columns of table_info used here: 0 is the number, 1 the name, 2 the type, 5 the place in
        // the primary key or 0. Names are compared in lower case, so leftOut.columns has to hold
        // them that way.
        if (leftOut.columns.count(Lower(Text(row, 1))) != 0) skipped.insert(column);
        if (sqlite3_column_int(row, 5) == 0) return;
        ++keyColumns;
        if (Lower(Text(row, 2)) == "integer") integerKey = column;
    });
    // Only a primary key of a single integer column is dropped, the kind SQLite can number by
    // itself. A key of several columns stays, as its values are part of the row's content.
    if (leftOut.key && keyColumns == 1 && integerKey >= 0) skipped.insert(integerKey);
    TableDump rows;
    db.ForEachRow("select * from " + QuotedName(table) + ";", [&](sqlite3_stmt* row) {
        std::string text;
        for (int column = 0; column < sqlite3_column_count(row); ++column) {
            if (skipped.count(column) != 0) continue;
            // A rendered column has at least its type letter, so `text` is empty just before the
            // first column kept and no separator leads the row.
            if (!text.empty()) text += '\x1f';
            text += RenderColumn(row, column);
        }
        rows.push_back(std::move(text));
    });
    return rows;
}

namespace {

// Tables of the user's own data, in either file; a table rebuild keeps a
// copy of one as "_<table>_old_<date>".
const char* const kUserTables[] = {
    "INSTRUMENT", "ArbitrageInstrumentInfo", "TradeContract", "QuoteContract", "CombInstrumentList",
    "PARKEDORDER", "TriggerOrder", "lossprofitorder", "ArOrder", "ArLegOrder", "ArOrderLegInfo",
    "legorders", "arpos", "GridStrategyOrder", "GridStrategyOrderInfo",
};

bool IsUserTable(const std::string& table) {
    const std::string name = Lower(table);
    for (const char* user : kUserTables) {
        const std::string base = Lower(user);
        // "_instrument_old_20200101" counts as the user's table INSTRUMENT, "instrument2" does
        // not. Both sides are lower-cased, so the spelling in the database does not matter.
        if (name == base || name.rfind("_" + base + "_old_", 0) == 0) return true;
    }
    return false;
}

}  // namespace

Outcome DumpOutcome(const fs::path& directory) {
    Outcome outcome;
    for (const std::string file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        outcome[file] = DumpDatabase(directory / file, [](const std::string& table) {
            // In the user's tables each column counts, the key included. In the others an integer
            // key is left out, so rows that differ in nothing but their number compare as equal.
            return LeftOut{.key = !IsUserTable(table), .columns = {}};
        });
    }
    return outcome;
}

// Goes by the files of the reference; a file found in the outcome alone is not looked at. Tables
// without a difference get no entry, so an empty map means equal contents.
std::map<std::string, Difference> CompareOutcomes(const Outcome& reference, const Outcome& outcome) {
    std::map<std::string, Difference> differences;
    for (const auto& [file, tables] : reference) {
        const auto foundFile = outcome.find(file);
        // Stands in for a file the outcome lacks, so that each table of that file is reported as
        // missing.
        const DatabaseDump none;
        const DatabaseDump& other = foundFile != outcome.end() ? foundFile->second : none;
        for (const auto& [table, rows] : tables) {
            const auto found = other.find(table);
            // Multisets count duplicates and are sorted, as set_difference requires. Reference {a,
            // a, b} against outcome {a, b, b} gives one a missing and one b extra, whatever the
            // order of the rows.
            const std::multiset<std::string> expected(rows.begin(), rows.end());
            std::multiset<std::string> actual;
            if (found != other.end()) actual.insert(found->second.begin(), found->second.end());
            std::vector<std::string> missing, extra;
            std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                                std::back_inserter(missing));
            std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                                std::back_inserter(extra));
            Difference difference{.missing = missing.size(), .extra = extra.size()};
            for (const std::string& row : extra) {
                // An extra row that the reference does not hold at all clears the flag. The second
                // b of the example above leaves it alone, since it repeats a known row.
                if (expected.count(row) == 0) difference.extraAreCopies = false;
            }
            // A missing table that was empty in the reference has no rows to count; it is entered
            // as one missing so that it does not go unnoticed.
            if (found == other.end()) difference.missing = std::max<size_t>(difference.missing, 1);
            if (difference.missing > 0 || difference.extra > 0) differences[file + ":" + table] = difference;
        }
        for (const auto& [table, rows] : other) {
            // A table the reference does not know is entered even when it is empty, marked as new.
            if (tables.count(table) == 0) differences[file + ":" + table] = {.extra = rows.size(), .newTable = true};
        }
    }
    return differences;
}

std::string Describe(const std::map<std::string, Difference>& differences) {
    if (differences.empty()) return "exact";
    std::string text;
    for (const auto& [table, difference] : differences) {
        if (!text.empty()) text += ' ';
        text += table + " " + std::to_string(difference.missing) + " rows missing, " +
                std::to_string(difference.extra) + " rows more" + (difference.newTable ? " (new table)" : "") + ";";
    }
    return text;
}

// Gives "ok" when SQLite finds nothing wrong, otherwise its messages, one to a line. An exception
// becomes text too, so a file that cannot be read fails a comparison with "ok" without ending the
// test.
std::string IntegrityCheck(const fs::path& file) {
    try {
        std::string result;
        SqliteFile(file).ForEachRow("PRAGMA integrity_check;", [&](sqlite3_stmt* row) {
            if (!result.empty()) result += '\n';
            result += Text(row, 0);
        });
        return result;
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// Unlike QueryInteger, this lets an exception through, so no rows means that the query matched
// none.
std::vector<testing_db::Row> SelectRows(const fs::path& file, const std::string& query) {
    std::vector<testing_db::Row> rows;
    SqliteFile(file).ForEachRow(query, [&](sqlite3_stmt* row) {
        testing_db::Row values;
        for (int column = 0; column < sqlite3_column_count(row); ++column) {
            values.push_back(testing_db::ColumnCell(row, column));
        }
        rows.push_back(std::move(values));
    });
    return rows;
}

// For columns a and b this prepares: insert into "t"("a","b") values(?,?); and binds the values,
// so they need no quoting and keep their types. Any failure throws with the statement and SQLite's
// message.
void InsertRow(const fs::path& file, const std::string& table,
               const std::vector<std::pair<std::string, testing_db::Cell>>& values) {
    std::string names, places;
    for (const auto& [name, value] : values) {
        if (!names.empty()) names += ',';
        names += QuotedName(name);
        places += places.empty() ? "?" : ",?";
    }
    SqliteFile db(file, SQLITE_OPEN_READWRITE);
    const std::string insert = "insert into " + QuotedName(table) + "(" + names + ") values(" + places + ");";
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &statement, nullptr);
    // SQLite counts parameters from 1, hence i + 1. The loop ends at the first error and leaves it
    // in `result`; after a failed prepare it does not start.
    for (size_t i = 0; result == SQLITE_OK && i < values.size(); ++i) {
        result = testing_db::BindCell(statement, static_cast<int>(i + 1), values[i].second);
    }
    if (result == SQLITE_OK) result = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    // Copied before the statement is finalized, since a later call may replace the message.
    // Finalizing a null statement, as after a failed prepare, does nothing.
    const std::string message = sqlite3_errmsg(db.get());
    sqlite3_finalize(statement);
    if (result != SQLITE_OK) throw std::runtime_error(insert + ": " + message);
}

// Returns the first column of the last row. The fallback stands for no row as well as for a file
// or query that fails, while a NULL in the row reads as 0.
long long QueryInteger(const fs::path& file, const std::string& query, long long fallback) {
    long long value = fallback;
    try {
        SqliteFile(file).ForEachRow(query, [&](sqlite3_stmt* row) { value = sqlite3_column_int64(row, 0); });
    } catch (const std::exception&) {
        return fallback;
    }
    return value;
}

// Opens with an empty line, as the verdict does on standard error, and is one of the texts
// OnlyACompleteVerdict accepts.
const char kSampleVerdict[] =
    "\nUpgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. 4 statements were refused; each adds what is "
    "already there.\n";

// The four progress lines of a full run on the sample pair, in the order they are written;
// AsTheLogHoldsIt sorts lines of these kinds into its four slots.
const char kSampleProgress[] =
    "Upgrading vemradb.dat: 169 steps from step 31.\nvemradb.dat: 169 of 169 steps sent.\n"
    "Upgrading VarUruzuvozi.dat: 44 steps from step 0.\nVarUruzuvozi.dat: 44 of 44 steps sent.\n";

// Standard output and standard error reach a test apart, while the log holds them in order of
// time. This weaves them together: each chain's start line before its output, its end line after
// it, and the rest of standard error last.
std::string AsTheLogHoldsIt(const std::string& output, const std::string& errors) {
    // The progress lines by where they go.
    std::string mainStart, mainEnd, arbitrageStart, arbitrageEnd;
    std::istringstream lines(testing_db::WithoutBackupLine(errors));
    for (std::string line; std::getline(lines, line);) {
        // A line that is no progress line refers to itself, which the check below uses to pass
        // over it. "Upgrading vemradb.dat: " and "vemradb.dat: " cannot be confused, as the start
        // of the line decides.
        std::string& slot = line.starts_with("Upgrading vemradb.dat: ")       ? mainStart
                            : line.starts_with("vemradb.dat: ")               ? mainEnd
                            : line.starts_with("Upgrading VarUruzuvozi.dat: ") ? arbitrageStart
                            : line.starts_with("VarUruzuvozi.dat: ")          ? arbitrageEnd
                                                                               : line;
        if (&slot != &line) slot = line + "\n";
    }
    // Adds a line end only when the text so far lacks one, and nothing at all for a progress line
    // that was not printed.
    const auto onItsOwnLine = [](std::string& joined, const std::string& line) {
        if (line.empty()) return;
        if (!joined.empty() && joined.back() != '\n') joined += '\n';
        joined += line;
    };
    const std::string working = testing_db::Gbk("软件正在操作,请勿关闭!\n");
    const std::string finished = "Execute Finished!";
    const size_t mainFrom = output.find(working);
    // Without the opening message no chain has started, so there is nothing to weave the progress
    // lines into and the streams simply follow one another.
    if (mainFrom == std::string::npos) return output + testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(errors));
    // find gives npos, the largest size_t, when the closing words are absent; min turns that into
    // the end of the output. This is the case of a run that stopped in the main chain.
    const size_t mainTo = std::min(output.find(finished, mainFrom), output.size());
    std::string joined = output.substr(0, mainFrom + working.size()) + mainStart;
    joined += output.substr(mainFrom + working.size(), mainTo - mainFrom - working.size());
    onItsOwnLine(joined, mainEnd);
    // The second chain's lines are placed only if the closing words of the first were found; a run
    // that stopped before them has no second part.
    if (mainTo < output.size()) {
        joined += finished;
        onItsOwnLine(joined, arbitrageStart);
        joined += output.substr(mainTo + finished.size());
        onItsOwnLine(joined, arbitrageEnd);
    }
    const std::string rest = testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(errors));
    // A rest that starts with a line end closes an open line by itself. Through onItsOwnLine it
    // would get another one and show an empty line too many.
    if (!rest.starts_with('\n')) onItsOwnLine(joined, rest);
    else joined += rest;
    return joined;
}

bool OnlyACompleteVerdict(const std::string& errors) {
    static const std::regex complete(
        "\nUpgrade complete: vemradb\\.dat at 201, VarUruzuvozi\\.dat at 44\\. (No statement was refused|1 statement "
        "was refused; it adds what is already there|\\d+ statements were refused; each adds what is already there)\\.\n");
    // The whole text has to match, so a backup line, a progress line or anything else beside the
    // verdict makes this false.
    return std::regex_match(errors, complete);
}

// Runs the system's sha256sum and keeps the 64 digits that open its output; the 65th character is
// the terminating zero. Gives an empty string if fewer came.
std::string Sha256Sum(const std::filesystem::path& file) {
    const std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[65] = {};
    const bool read = pipe != nullptr && fread(digest, 1, 64, pipe) == 64;
    if (pipe != nullptr) pclose(pipe);
    return read ? digest : "";
}

// A pattern, not fixed text: the folder of the library and its number of bits differ between
// builds.
const char kLibraryLoadedLine[] = R"(library loaded: [^\n]*/libvemradb\.so \(\d\d-bit\)\n)";

std::string WithoutLibraryLine(const std::string& log) {
    static const std::regex line(std::string("(^|\n)") + kLibraryLoadedLine);
    // The group puts back the line end before the removed line: "a\n", the library line and "b"
    // become "a\nb". At the start of the log the group is empty.
    return std::regex_replace(log, line, "$1");
}

}  // namespace reliability
