// The stand-in database library: the client library's factory, connection
// and cursor over SQLite. Texts pass through as the bytes they are (GBK).
#include <sqlite3.h>

#include <chrono>
#include <new>

#include "library/vemradb.h"
#include "vemradb_sqlite/one_statement.h"

// The flags of Open are SQLite's own open flags: 2 is read-write, 6
// read-write-create.
static_assert(kOpenExisting == SQLITE_OPEN_READWRITE);
static_assert(kOpenOrCreate == (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));

namespace {

// How long one statement waits for a database that another process has
// locked (the client still running) before it is given up.
constexpr std::chrono::milliseconds kLockWait{5000};

class SqliteResultSet final : public DbResultSet {
public:
    explicit SqliteResultSet(sqlite3_stmt* statement) : statement_(statement) { Step(); }

    void Unused0() override {}
    void Unused1() override {}
    bool IsEof() override { return !onRow_; }
    int GetInt(int column) override { return HasColumn(column) ? sqlite3_column_int(statement_, column) : 0; }
    const char* GetString(int column) override {
        return HasColumn(column) ? reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)) : nullptr;
    }
    double GetDouble(int column) override { return HasColumn(column) ? sqlite3_column_double(statement_, column) : 0.0; }
    void Unused6() override {}
    void MoveNext() override {
        if (onRow_) Step();
    }
    void Release() override {
        sqlite3_finalize(statement_);
        delete this;
    }

    // False when the first step failed: the query as a whole failed.
    bool Succeeded() const { return firstStepResult_ == SQLITE_ROW || firstStepResult_ == SQLITE_DONE; }

private:
    ~SqliteResultSet() = default;

    void Step() {
        const int result = sqlite3_step(statement_);
        if (firstStepResult_ == -1) firstStepResult_ = result;
        onRow_ = result == SQLITE_ROW;
    }
    bool HasColumn(int column) const { return onRow_ && column >= 0 && column < sqlite3_data_count(statement_); }

    sqlite3_stmt* statement_;
    bool onRow_ = false;
    int firstStepResult_ = -1;
};

class SqliteConnection final : public DbConnection {
public:
    int Open(const char* fileName, int /*mode*/, int flags) override {
        CloseDatabase();
        if (sqlite3_open_v2(fileName, &db_, flags, nullptr) != SQLITE_OK) {
            CloseDatabase();
            return 1;
        }
        sqlite3_busy_handler(db_, &SqliteConnection::WaitForLock, this);
        sqlite3_commit_hook(db_, &SqliteConnection::Committing, this);
        return 0;
    }
    void Unused1() override {}
    void Unused2() override {}

    int Execute(const char* statement) override {
        sqlite3_stmt* prepared = Prepare(statement);
        if (prepared == nullptr) return 1;
        int result;
        do {
            result = sqlite3_step(prepared);
        } while (result == SQLITE_ROW);
        sqlite3_finalize(prepared);
        return Finished(result == SQLITE_DONE);
    }

    int Query(const char* statement, DbResultSet** cursor) override {
        sqlite3_stmt* prepared = Prepare(statement);
        if (prepared == nullptr) return 1;
        auto* rows = new SqliteResultSet(prepared);
        if (!rows->Succeeded()) {
            rows->Release();
            return Finished(false);
        }
        *cursor = rows;
        return Finished(true);
    }

    void Unused5() override {}
    void Unused6() override {}
    void Unused7() override {}
    void Unused8() override {}

    void Close() override {
        CloseDatabase();
        delete this;
    }

private:
    ~SqliteConnection() = default;

    // A statement runs alone or not at all.
    sqlite3_stmt* Prepare(const char* statement) {
        if (db_ == nullptr || statement == nullptr) return nullptr;
        waitStarted_ = false;
        committing_ = false;
        return vemradb_sqlite::PrepareOneStatement(db_, statement).statement;
    }

    // After a statement that gave up waiting for a lock, the next ones do not
    // wait again until a write reaches the file (a statement committing its
    // own changes, or the commit of a transaction that made some), so that a
    // database locked for the whole run fails its statements at once instead
    // of one wait each. Reads, transaction statements and writes inside a
    // transaction get through while another process reads or holds its
    // write lock, and so say nothing about it.
    int Finished(bool succeeded) {
        if (succeeded) {
            if (committing_) lockGivenUp_ = false;
            return 0;
        }
        if (waitStarted_) lockGivenUp_ = true;
        return 1;
    }

    static int Committing(void* self) {
        static_cast<SqliteConnection*>(self)->committing_ = true;
        return 0;
    }

    static int WaitForLock(void* self, int attempt) {
        auto& connection = *static_cast<SqliteConnection*>(self);
        if (connection.lockGivenUp_) return 0;
        const auto now = std::chrono::steady_clock::now();
        if (attempt == 0 || !connection.waitStarted_) {
            connection.waitStarted_ = true;
            connection.waitDeadline_ = now + kLockWait;
        }
        if (now >= connection.waitDeadline_) return 0;
        sqlite3_sleep(attempt < 10 ? 5 : 50);
        return 1;
    }

    void CloseDatabase() {
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    bool waitStarted_ = false;
    bool lockGivenUp_ = false;
    bool committing_ = false;
    std::chrono::steady_clock::time_point waitDeadline_{};
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    return new (std::nothrow) SqliteConnection();
}
