// The stand-in library on real SQLite files: what the tool relies on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "library/vemradb.h"
#include "tests/support/sample_databases.h"

namespace {

using testing_db::ScratchDirectory;

// A connection of the stand-in library, closed with the object.
struct Connection {
    // The connection is created with the object and closed in the destructor whether or not an
    // Open succeeded. The object must not be copied, because each copy would close the same
    // pointer.
    DbConnection* db = CreateVemraDB();
    ~Connection() { db->Close(); }
    DbConnection* operator->() const { return db; }
};

struct LibraryTest : testing::Test {
    // The order of these members matters: the directory is built first, since the path comes from
    // it, and destroyed last, after the connection has closed its file.
    ScratchDirectory dir;
    std::string file = (dir / "t.dat").string();
    Connection c;
    void SetUp() override {
        ASSERT_EQ(c->Open(file.c_str(), kOpenMode, kOpenOrCreate), 0);
        ASSERT_EQ(c->Execute("create table t(i integer, s text, d double)"), 0);
        // Later tests count on these three rows: the totals they expect start from 3, and the
        // second row supplies the NULL text and the negative fraction.
        ASSERT_EQ(c->Execute("insert into t values(1,'one',1.5),(2,NULL,-2.25),(3,'three',3.0);"), 0);
    }
    // The caller must Release the cursor. A failed query is reported but does not stop the test,
    // and the pointer then keeps whatever the library left in it, null at first.
    DbResultSet* Query(const char* statement) {
        DbResultSet* cursor = nullptr;
        EXPECT_EQ(c->Query(statement, &cursor), 0) << statement;
        return cursor;
    }
};

TEST(LibraryOpenTest, FlagsTwoNeedAnExistingFileAndSixCreatesIt) {
    ScratchDirectory dir;
    const std::string file = (dir / "new.dat").string();
    {
        // A refused open must leave no file behind and no usable connection, so the statement
        // after it has to fail as well. The block closes this connection before the file is looked
        // for.
        Connection c;
        EXPECT_NE(c->Open(file.c_str(), kOpenMode, kOpenExisting), 0);
        EXPECT_NE(c->Execute("create table x(a)"), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    Connection c;
    // The same object is opened again after a refusal, which shows that a failed Open does not
    // spoil it for a later one.
    EXPECT_NE(c->Open(file.c_str(), kOpenMode, kOpenExisting), 0);
    EXPECT_EQ(c->Open(file.c_str(), kOpenMode, kOpenOrCreate), 0);
    EXPECT_EQ(c->Execute("create table x(a)"), 0);
    // This is checked only after a table is made, because SQLite can put off creating the file
    // until the database is first used.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(LibraryTest, ExecuteRunsExactlyOneStatement) {
    const std::pair<const char*, bool> cases[] = {
        {"insert into t values(4,'a',0)", true},
        {"insert into t values(5,'b',0);", true},
        {"insert into t values(6,'c',0);  \n", true},
        {"insert into t values(7,'d',0); delete from t;", false},
        {"insert into nowhere values(1);", false},
        {"alter table t add s text;", false},
        {"not sql at all", false},
    };
    // Trailing blanks after the ";" are accepted, but a second statement makes the whole text fail
    // before its first one takes effect.
    for (const auto& [statement, succeeds] : cases) {
        EXPECT_EQ(c->Execute(statement) == 0, succeeds) << statement;
    }
    // The refused statements changed nothing and left the connection usable.
    DbResultSet* count = Query("select count(*) from t;");
    // Three rows from SetUp plus the three accepted inserts make 6. Had the insert of row 7 run
    // there would be 7, and with the delete after it, 0.
    EXPECT_EQ(count->GetInt(0), 6);
    count->Release();
}

TEST_F(LibraryTest, CursorReadsColumnsWithTheEnginesConversions) {
    DbResultSet* rows = Query("select i, s, d, s from t order by i;");
    ASSERT_FALSE(rows->IsEof());
    EXPECT_EQ(rows->GetInt(0), 1);
    EXPECT_STREQ(rows->GetString(1), "one");
    EXPECT_EQ(rows->GetDouble(2), 1.5);
    EXPECT_STREQ(rows->GetString(0), "1");
    // Only columns 0 to 3 exist. An index outside them gives 0 or a null pointer, the same as a
    // NULL value, so a caller cannot tell the two apart.
    EXPECT_EQ(rows->GetInt(9), 0);
    EXPECT_EQ(rows->GetString(9), nullptr);
    EXPECT_EQ(rows->GetString(-1), nullptr);
    rows->MoveNext();
    EXPECT_EQ(rows->GetString(1), nullptr);
    // The second row's -2.25 read as an integer drops its fraction toward zero, giving -2 and not
    // -3.
    EXPECT_EQ(rows->GetInt(2), -2);
    rows->MoveNext();
    // This second move steps off the third and last row. From there on reads give 0 or null, and
    // further moves leave the cursor at its end.
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEof());
    EXPECT_EQ(rows->GetInt(0), 0);
    EXPECT_EQ(rows->GetString(1), nullptr);
    EXPECT_EQ(rows->GetDouble(2), 0.0);
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEof());
    rows->Release();

    DbResultSet* none = Query("select i from t where i > 100;");
    EXPECT_TRUE(none->IsEof());
    none->Release();
    DbResultSet* failed = nullptr;
    EXPECT_NE(c->Query("select nothing from nowhere;", &failed), 0);
    // The pointer stays null after a failed query, so there is no cursor to Release.
    EXPECT_EQ(failed, nullptr);
}

// The procedures write while their cursors are open, inside transactions,
// and two cursors of one connection may be open at once.
TEST_F(LibraryTest, CursorsStayValidWhileTheConnectionWrites) {
    ASSERT_EQ(c->Execute("create table copy(i integer, s text)"), 0);
    // The outer cursor is opened before the transaction begins and released after it commits, so
    // it has to live through both as well as the writes between them.
    DbResultSet* outer = Query("select i, s from t order by i;");
    ASSERT_EQ(c->Execute("Begin Transaction;"), 0);
    int rows = 0;
    for (; !outer->IsEof(); outer->MoveNext(), ++rows) {
        DbResultSet* inner = Query("select count(*) from t;");
        EXPECT_EQ(inner->GetInt(0), 3);
        inner->Release();
        const std::string insert = "insert into copy values(" + std::to_string(outer->GetInt(0)) + ",'x');";
        EXPECT_EQ(c->Execute(insert.c_str()), 0);
        // A statement that fails inside the transaction must neither roll back the rows already
        // copied nor disturb the open cursor; the 3 rows counted in the copy at the end show both.
        EXPECT_NE(c->Execute("insert into nowhere values(1);"), 0);
    }
    EXPECT_EQ(c->Execute("Commit Transaction;"), 0);
    outer->Release();
    EXPECT_EQ(rows, 3);
    DbResultSet* copied = Query("select count(*) from copy;");
    EXPECT_EQ(copied->GetInt(0), 3);
    copied->Release();
}

// Another process holds a write lock for a moment, as a client that is still
// running would: the statement waits for it instead of failing.
TEST_F(LibraryTest, BrieflyLockedDatabaseIsWaitedFor) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The child opens a connection of its own, as an SQLite connection must not be carried
        // across a fork. It leaves through _exit, so the fixture's destructors do not run in it
        // and the parent keeps its connection and directory.
        DbConnection* other = CreateVemraDB();
        int result = other->Open(file.c_str(), kOpenMode, kOpenExisting) | other->Execute("begin immediate;") |
                     other->Execute("insert into t values(9,'held',0);");
        // The byte is sent once the insert is pending, so the parent, blocked in its read, starts
        // its own statement while the lock is held.
        if (write(ready[1], "x", 1) != 1) result = 1;
        usleep(1000 * 1000);
        result |= other->Execute("commit;");
        other->Close();
        _exit(result);
    }
    char signal;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c->Execute("insert into t values(10,'after',0);"), 0);
    // The lock is held for about 1000 ms after the byte is sent; asking for only 500 leaves room
    // for the parent to start its clock late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    DbResultSet* count = Query("select count(*) from t;");
    // Three rows from SetUp, the child's row 9 and the parent's row 10 make 5, so neither write
    // was lost.
    EXPECT_EQ(count->GetInt(0), 5);
    count->Release();
}

}  // namespace
