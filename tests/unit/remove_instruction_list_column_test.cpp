// The removal of the instruction column from list 128 over a recording
// connection: the statements sent for the layouts read.
#include <gtest/gtest.h>

#include "chains/main/procedures.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::Gbk;
using testing_db::Null;
using testing_db::RecordingDb;
using testing_db::Row;
using Statements = std::vector<std::string>;

constexpr char kLayout[] = "select name,idx from listcolumns where listid=128;";
constexpr char kBegin[] = "Begin Transaction;";
constexpr char kCommit[] = "Commit Transaction;";

Row Column(const char* utf8Name, int64_t idx) { return {Gbk(utf8Name), idx}; }
std::string Delete() { return Gbk("delete from Listcolumns where listid = 128 and name = '指令编号';"); }
// The name goes in as given, with no quote doubled, so the case with a'b spells out its statement
// itself.
std::string Move(const char* utf8Name, int64_t idx) {
    return Gbk("update listcolumns set idx=" + std::to_string(idx) + " where listid=128 and name='" + utf8Name + "';");
}

// A fresh set of recording databases for one run. Rows, Fail and NoCursor must be set on db before
// Run, which returns what the procedure printed.
struct Removal : testing_db::RecordingDatabases {
    RecordingDb& db = main;
    std::string Run() {
        return testing_db::Printed([this] { upgrade::RemoveInstructionListColumn(databases); });
    }
};

// The expected walks follow one rule: an entry behind the column's position moves down by one, an
// entry at that position sends the delete, and an entry before it sends nothing.
TEST(RemoveInstructionListColumnTest, DeletesTheColumnAndMovesThoseBehindIt) {
    // The walk goes in the order of the names' GBK bytes: 合约 (BA CF),
    // 开平 (BF AA), 买卖 (C2 F2), 指令编号 (D6 B8), 组名 (D7 E9).
    struct Case {
        const char* what;
        std::vector<Row> layout;
        Statements walk;  // between the transaction statements
    };
    // In "a column behind it" the column stands at 2: 合约 at 1 sends nothing, 开平 goes from 4 to 3,
    // 买卖 from 3 to 2, then the column's own entry sends the delete, and 组名 at 0 sends nothing. A
    // row with a NULL name sends nothing although its position is behind. 4294967298 is 2^32 + 2,
    // so a position cut to 32 bits would wrongly tie with 组名 at 2.
    const Case cases[] = {
        {"the chain's own layout",
         {Column("组名", 0), Column("合约", 1), Column("买卖", 2), Column("开平", 3), Column("投保", 4),
          Column("未成交量", 5), Column("报单价格", 6), Column("锁定", 7), Column("指令编号", 8)},
         {Delete()}},
        {"a column behind it",
         {Column("组名", 0), Column("合约", 1), Column("指令编号", 2), Column("买卖", 3), Column("开平", 4)},
         {Move("开平", 3), Move("买卖", 2), Delete()}},
        {"no such column", {Column("组名", 0), Column("合约", 1)}, {}},
        {"an empty list", {}, {}},
        {"a quote in a name and a NULL name",
         {Column("指令编号", 2), {Null, int64_t{5}}, Column("a'b", 6)},
         {"update listcolumns set idx=5 where listid=128 and name='a''b';", Delete()}},
        {"another column at its place", {Column("合约", 2), Column("指令编号", 2)}, {Delete(), Delete()}},
        // The last row named so gives the position, the first its entry.
        {"the column twice", {Column("指令编号", 5), Column("组名", 6), Column("指令编号", 3)},
         {Move("指令编号", 4), Move("组名", 5)}},
        // Positions beyond 32 bits are read and moved whole; a real one is
        // read as GetInt reads it.
        {"a position beyond 32 bits", {Column("指令编号", 2), Column("组名", 5000000000)},
         {Delete(), Move("组名", 4999999999)}},
        {"the column beyond 32 bits", {Column("指令编号", 4294967298), Column("组名", 2)}, {Delete()}},
        {"a position at the 64-bit end", {Column("指令编号", 2), Column("组名", INT64_MAX)},
         {Delete(), Move("组名", INT64_MAX - 1)}},
        {"a real position", {Column("指令编号", 2), {Gbk("组名"), 5.5}}, {Delete(), Move("组名", 4)}},
    };
    for (const Case& c : cases) {
        Removal run;
        run.db.Rows(kLayout, c.layout);
        EXPECT_EQ(run.Run(), "") << c.what;
        // The layout is read before the transaction begins, and begin and commit are sent even
        // when the walk between them is empty.
        Statements expected{kLayout, kBegin};
        expected.insert(expected.end(), c.walk.begin(), c.walk.end());
        expected.push_back(kCommit);
        EXPECT_EQ(run.log.Statements(), expected) << c.what;
    }
}

// A failed move prints nothing and stops neither the later statements nor the commit; the failed
// statement still stands in the log.
TEST(RemoveInstructionListColumnTest, FailedMoveIsPassedOverAndTheRestCommitted) {
    Removal run;
    run.db.Rows(kLayout, {Column("合约", 1), Column("指令编号", 2), Column("买卖", 3), Column("开平", 4)});
    run.db.Fail(Move("开平", 3));
    EXPECT_EQ(run.Run(), "");
    EXPECT_EQ(run.log.Statements(), (Statements{kLayout, kBegin, Move("开平", 3), Move("买卖", 2), Delete(), kCommit}));
}

// Unlike a failed move, a failed delete is printed with its statement. 组名 still moves from 3 to 2
// and the transaction is committed.
TEST(RemoveInstructionListColumnTest, FailedDeleteIsReportedAndTheWalkGoesOn) {
    Removal run;
    run.db.Rows(kLayout, {Column("指令编号", 2), Column("组名", 3)});
    run.db.Fail(Delete());
    EXPECT_EQ(run.Run(), "\n Execute Sql fail: [" + Delete() + "]");
    EXPECT_EQ(run.log.Statements(), (Statements{kLayout, kBegin, Delete(), Move("组名", 2), kCommit}));
}

// Without a readable layout no transaction is begun, and when the begin fails neither the walk nor
// a commit follows.
TEST(RemoveInstructionListColumnTest, EndsQuietlyWithoutLayoutOrTransaction) {
    {
        Removal run;
        run.db.Fail(kLayout);
        EXPECT_EQ(run.Run(), "");
        EXPECT_EQ(run.log.Statements(), Statements{kLayout});
    }
    {
        Removal run;
        run.db.NoCursor(kLayout);
        // What is printed is left unchecked here; only the statements sent are compared.
        run.Run();
        EXPECT_EQ(run.log.Statements(), Statements{kLayout});
    }
    {
        Removal run;
        run.db.Rows(kLayout, {Column("指令编号", 2), Column("组名", 3)});
        run.db.Fail(kBegin);
        EXPECT_EQ(run.Run(), "");
        EXPECT_EQ(run.log.Statements(), (Statements{kLayout, kBegin}));
    }
}

}  // namespace
