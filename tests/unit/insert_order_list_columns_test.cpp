/*
 * Runs InsertOrderListColumns against a recording database and compares every statement sent, the
 * printed reports and the number of cursors left open. Each case gives the rows that the query of
 * list 117 returns and the statements that are refused. The rows are fixed answers, so the two
 * inserts do not add to them; a case that wants the new columns read back lists them itself. Texts
 * are kept in UTF-8 here and turned into GBK before they reach the database or are compared with
 * its log, because the code under test works on GBK bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chains/main/procedures.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;

// The insert puts the column at 25 and the next one at 26; these are provisional, as the closing
// updates move both to the price column's place.
const char kInsertType[] =
    "insert into listcolumns values(NULL,117,'触发类型',3289650,6579300,'黑体',20,100,25,1,0,0,0);";
const char kInsertCondition[] =
    "insert into listcolumns values(NULL,117,'触发条件',3289650,6579300,'黑体',20,100,26,1,0,0,0);";
const char kQuery[] = "select name,idx from listcolumns where listid=117;";
const char kBegin[] = "Begin Transaction;";
const char kCommit[] = "Commit Transaction;";

// The update that puts the columns named `quoted` (its quotes doubled) at `idx`.
std::string Move(const std::string& quoted, int64_t idx) {
    // The update picks rows by name, so all columns of list 117 with the same name end up at one
    // position.
    return "update listcolumns set idx=" + std::to_string(idx) + " where listid=117 and name='" + quoted + "';";
}

std::string Readable(const std::vector<std::string>& statements) {
    std::string text;
    for (const std::string& statement : statements) text += Utf8(statement) + "\n";
    return text;
}

struct Column {
    std::optional<std::string> name;  // UTF-8; std::nullopt for NULL
    int64_t idx;
};

struct Case {
    const char* label;
    std::vector<Column> list117;
    // A refused statement is still logged, so it has to stand in `expected` as well.
    std::vector<std::string> failing;   // UTF-8
    std::vector<std::string> expected;  // UTF-8, every statement in order
    std::string output;                 // UTF-8
    // The query then gives no cursor at all, which is a different path from a query that fails.
    bool noCursor = false;
};

// List 117 after the two inserts: the map
// walks them in the order of their GBK bytes, not of their UTF-8 bytes.
const std::vector<Column> kExample = {{"合约", 0}, {"委托价格", 5}, {"成交价差", 21}, {"触发类型", 25}, {"触发条件", 26}};
// The price column stands at 5, so columns from 5 on move by two: 21 to 23, 25 to 27, 26 to 28 and
// 5 to 7, while the one at 0 stays. The new columns then take 5 and 6. Those two updates must come
// last, or the general move would put the new columns back at 27 and 28.
const std::vector<std::string> kExampleStatements = {
    kInsertType, kInsertCondition, kQuery, kBegin,
    Move("成交价差", 23), Move("触发类型", 27), Move("触发条件", 28), Move("委托价格", 7),
    Move("触发类型", 5), Move("触发条件", 6), kCommit};

const std::string kLongName(1500, 'n');

// Without a price column the position counts as -1, so 0 becomes 2, 3 becomes 5, and the new
// columns get -1 and 0. With price columns at 3 and 7 the last one read gives position 7, but the
// map holds the name at 3, which lies before 7, so it is not moved. With 5000000000 as the
// position, -2147483649 lies before it and stays. A failed begin, a failed query or a missing
// cursor ends the step without updates and without a report.
const Case kCases[] = {
    {"the price column and those behind it move two places on", kExample, {}, kExampleStatements, ""},
    {"a failed update is passed over inside the one transaction", kExample, {Move("触发类型", 27)},
     kExampleStatements, ""},
    {"without the price column everything moves and the new columns come first",
     {{"合约", 0}, {"成交价差", 3}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("成交价差", 5), Move("合约", 2), Move("触发类型", -1),
      Move("触发条件", 0), kCommit},
     ""},
    {"the last price column gives the position, the map keeps the first",
     {{"委托价格", 3}, {"合约", 5}, {"委托价格", 7}, {"成交价差", 8}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("成交价差", 10), Move("触发类型", 7),
      Move("触发条件", 8), kCommit},
     ""},
    {"a name read twice keeps its first position",
     {{"委托价格", 4}, {"成交价差", 2}, {"成交价差", 9}, {"合约", 6}, {"合约", 1}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("合约", 8), Move("委托价格", 6), Move("触发类型", 4),
      Move("触发条件", 5), kCommit},
     ""},
    {"a quote in a name is doubled", {{"委托价格", 5}, {"O'Neil", 6}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("O''Neil", 8), Move("委托价格", 7),
      Move("触发类型", 5), Move("触发条件", 6), kCommit},
     ""},
    {"a NULL name is passed over", {{std::nullopt, 9}, {"委托价格", 5}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("委托价格", 7), Move("触发类型", 5), Move("触发条件", 6),
      kCommit},
     ""},
    {"a long name is never cut", {{"委托价格", 5}, {kLongName, 6}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move(kLongName, 8), Move("委托价格", 7),
      Move("触发类型", 5), Move("触发条件", 6), kCommit},
     ""},
    {"refused inserts are reported and the step goes on", {{"委托价格", 5}}, {kInsertType, kInsertCondition},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("委托价格", 7), Move("触发类型", 5), Move("触发条件", 6),
      kCommit},
     std::string("\n Execute sql fail: [") + kInsertType + "]\n Execute sql fail: [" + kInsertCondition + "]"},
    {"positions beyond 32 bits are read and moved whole", {{"委托价格", 5000000000}, {"合约", -2147483649}}, {},
     {kInsertType, kInsertCondition, kQuery, kBegin, Move("委托价格", 5000000002), Move("触发类型", 5000000000),
      Move("触发条件", 5000000001), kCommit},
     ""},
    {"a failed begin ends the step", kExample, {kBegin}, {kInsertType, kInsertCondition, kQuery, kBegin}, ""},
    {"a failed query ends the step", kExample, {kQuery}, {kInsertType, kInsertCondition, kQuery}, ""},
    {"a query without cursor ends the step", kExample, {}, {kInsertType, kInsertCondition, kQuery}, "", true},
};

TEST(InsertOrderListColumnsTest, SendsTheStatementsOfEachLayout) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        testing_db::RecordingDatabases databases;
        RecordingDb& db = databases.main;
        std::vector<Row> rows;
        for (const Column& column : c.list117) {
            rows.push_back({column.name ? Cell(Gbk(*column.name)) : Null, column.idx});
        }
        db.Rows(Gbk(kQuery), rows);
        if (c.noCursor) db.NoCursor(Gbk(kQuery));
        for (const std::string& statement : c.failing) db.Fail(Gbk(statement));
        const std::string output =
            testing_db::Printed([&databases] { upgrade::InsertOrderListColumns(databases.databases); });

        std::vector<std::string> expected;
        for (const std::string& statement : c.expected) expected.push_back(Gbk(statement));
        EXPECT_EQ(databases.log.Statements(), expected) << Readable(databases.log.Statements());
        EXPECT_EQ(Utf8(output), c.output);
        // No cursor may stay open on any path, the ones that end early included.
        EXPECT_EQ(db.openCursors(), 0);
    }
}

}  // namespace
