// The verdict's pieces over a recording connection: what a layout finds
// wanting in a schema, and why a refused statement was refused; and the
// verdict itself in each language.
#include <gtest/gtest.h>
#include <strings.h>

#include "chains/common/schema.h"
#include "driver/refusal_cause.h"
#include "driver/verdict.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/scoped_language.h"

namespace {

using testing_db::CallLog;
using testing_db::RecordingDb;
using upgrade::RefusalCause;

// A table's column as "NAME[|TYPE[|DEFAULT]]", of type integer without a
// default unless given; a name starting with '*' is in the primary key.
testing_db::Row Column(int64_t cid, std::string described) {
    // Reads the first character without a length check, so a description must not be empty. "*ID"
    // gives key true and leaves "ID" as the name.
    const bool key = described.front() == '*';
    if (key) described.erase(0, 1);
    std::vector<std::string> parts;
    // Splits at each bar. On the last part find gives npos, and npos - begin is still at least as
    // long as what is left, so substr takes the rest and the loop ends. "AccountType|INTEGER|0"
    // gives three parts, "AccountId|text" two, and a bare name one, so parts[0] is there in each
    // case.
    for (size_t begin = 0;;) {
        const size_t bar = described.find('|', begin);
        parts.push_back(described.substr(begin, bar - begin));
        if (bar == std::string::npos) break;
        begin = bar + 1;
    }
    // The number of parts, not their content, tells a column without a default from one with it:
    // "AccountId|text" answers null, while "AccountId|text|''" answers the two quote characters,
    // the default as SQL text and not as a value.
    const testing_db::Cell defaultValue = parts.size() > 2 ? testing_db::Cell(parts[2]) : testing_db::Null;
    // The cells stand in the order of SQLite's table_info: cid, name, type, notnull, default, pk.
    // The reader of the schema goes by that order, so a cell moved here would be taken for
    // another. Each starred column gets pk 1; SQLite numbers the columns of a compound key 1, 2
    // and so on, so star at most one column of a table.
    return {cid, parts[0], parts.size() > 1 ? parts[1] : std::string("integer"), int64_t{0}, defaultValue,
            int64_t{key ? 1 : 0}};
}

// As the engine, a table's columns are given for its name in any case.
void Script(RecordingDb& db, const std::vector<std::pair<std::string, std::vector<std::string>>>& tables) {
    std::vector<testing_db::Row> list;
    std::vector<std::pair<std::string, std::vector<testing_db::Row>>> columns;
    for (const auto& [table, names] : tables) {
        list.push_back({table});
        std::vector<testing_db::Row> rows;
        // The size before the push is the column's index, so cids run from 0 in the order given,
        // as SQLite numbers them.
        for (const std::string& column : names) rows.push_back(Column(int64_t(rows.size()), column));
        // The text must be the query that ReadSchema and ClassifyRefusal send, quotes and
        // semicolon included. Only its case may differ, as the comparison below ignores case.
        columns.emplace_back("pragma table_info('" + table + "');", rows);
    }
    db.Rows(upgrade::kTableListQuery, list);
    // Captures the columns by copy: they are local to this function, while the connection asks for
    // them after it has returned.
    db.RowsFrom([columns](const std::string& query) {
        for (const auto& [asked, rows] : columns) {
            // Compares the whole query, so a table scripted as "quickinsertorder" also answers
            // when it is asked for as 'QUICKINSERTORDER'.
            if (strcasecmp(asked.c_str(), query.c_str()) == 0) return rows;
        }
        // An unknown table answers with no rows and not with a failure, as SQLite does for
        // table_info of a table that is not there. The type is spelled out because both returns of
        // the lambda must agree on it.
        return std::vector<testing_db::Row>{};
    });
}

// Each entry is a step number, a table, what the step does to it, and its columns. Steps 31 and
// 135 name one table in two spellings, so the tests can tell that it is asked and reported once,
// as "QUICKINSERTORDER". No entry creates that table, which is what ClientOnlyTables goes by.
// Entries that create a table give column names alone; entries that add columns also give an
// affinity and a default, and a null default goes with the column that takes any type.
const upgrade::Layout kLayout{
    {31, "QUICKINSERTORDER", upgrade::kAddsColumns,
     {{"AccountType", upgrade::Affinity::Integer, "0"}, {"AccountId", upgrade::Affinity::Text, "''"}}},
    {113, "BigUnilateralTime", upgrade::kCreatesTable, {"ID", "ExchangeID", "Day", "Month"}},
    {135, "quickinsertorder", upgrade::kAddsColumns, {{"InstrumentType", upgrade::Affinity::Blob, nullptr}}},
    {143, "MainTradeInstrument", upgrade::kCreatesTable, {"exchange", "product", "instrument"}},
};

// What is wanting, each once, in layout order, a table spelled as its first
// entry spells it; names match in any case. Only what is missing counts for
// the first step that makes it again, in either language: a column there
// with another type or default is not made again.
TEST(VerdictTest, LayoutGaps) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> tables;
        std::vector<std::string> gaps;
        // Stays 0 where no step has to be made again, which includes the cases whose columns are
        // there but differ in type or default.
        int firstStep = 0;
        upgrade::Language language = upgrade::Language::English;
    };
    // In the second case AccountType and AccountId of step 31 and the table of step 143 are
    // missing, so the first step is 31; InstrumentType is there as text, which step 135 accepts.
    // In the Chinese case both columns of step 31 are there and merely differ, so they are named
    // as gaps but the first step is 143, that of the missing table. In the last case a whole table
    // is gone: it is named alone, without its columns, though two entries speak of it.
    const Case cases[] = {
        {"all there, in other cases",
         {{"quickinsertorder", {"accounttype|INTEGER|0", "ACCOUNTID|varchar(32)|''", "InstrumentType"}},
          {"BIGUNILATERALTIME", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {}},
        {"two columns and a table missing",
         {{"QUICKINSERTORDER", {"InstrumentType|text"}},
          {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}}},
         {"QUICKINSERTORDER.AccountType", "QUICKINSERTORDER.AccountId", "MainTradeInstrument"}, 31},
        // Stored types are spelled as written and compared by affinity,
        // defaults by value; a step that declares no type takes any.
        {"added columns of the same affinity and default",
         {{"QUICKINSERTORDER", {"AccountType|int|'0'", "AccountId|NVARCHAR(20)|\"\"", "InstrumentType|double"}},
          {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {}},
        {"added columns of another affinity or default",
         {{"QUICKINSERTORDER", {"AccountType|TEXT", "AccountId|integer|''", "InstrumentType"}},
          {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {"QUICKINSERTORDER.AccountType is TEXT with no default, not integer with default 0",
          "QUICKINSERTORDER.AccountId is integer with default '', not text with default ''"}},
        {"added columns of another affinity or default, in Chinese",
         {{"QUICKINSERTORDER", {"AccountType|TEXT", "AccountId|integer|''", "InstrumentType"}},
          {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}}},
         {testing_db::Gbk("QUICKINSERTORDER.AccountType 为 TEXT（无默认值），应为 integer（默认值 0）"),
          testing_db::Gbk("QUICKINSERTORDER.AccountId 为 integer（默认值 ''），应为 text（默认值 ''）"),
          "MainTradeInstrument"},
         143, upgrade::Language::Chinese},
        {"a default that differs",
         {{"QUICKINSERTORDER", {"AccountType|INTEGER|1", "AccountId|text", "InstrumentType"}},
          {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {"QUICKINSERTORDER.AccountType is INTEGER with default 1, not integer with default 0",
          "QUICKINSERTORDER.AccountId is text with no default, not text with default ''"}},
        {"a table missing is named once",
         {{"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {"QUICKINSERTORDER"}, 31},
    };
    for (const Case& c : cases) {
        // Must be in force before LayoutGaps runs, since the sentence on a differing column is
        // worded then. Names of missing tables and columns read the same in both languages.
        const testing_db::ScopedLanguage language(c.language);
        CallLog log;
        RecordingDb db("main", log);
        Script(db, c.tables);
        const upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        EXPECT_TRUE(schema.read) << c.name;
        EXPECT_EQ(upgrade::LayoutGaps(kLayout, schema), c.gaps) << c.name;
        EXPECT_EQ(upgrade::FirstStepOfTheGaps(kLayout, schema), c.firstStep) << c.name;
        // The table list, then each layout table there, as the layout first spells it.
        std::vector<std::string> expected{upgrade::kTableListQuery};
        // The outer loop gives the layout's order and spelling, the inner one drops tables the
        // case does not have. The first case holds "quickinsertorder", yet the query expected is
        // for 'QUICKINSERTORDER', and one query serves both of its layout entries.
        for (const char* table : {"QUICKINSERTORDER", "BigUnilateralTime", "MainTradeInstrument"}) {
            for (const auto& [name, columns] : c.tables) {
                if (strcasecmp(name.c_str(), table) == 0) expected.push_back(std::string("pragma table_info('") + table + "');");
            }
        }
        // Compared after LayoutGaps and FirstStepOfTheGaps have run, so this also holds them to
        // the schema already read: a query of their own would show up here as an extra statement.
        EXPECT_EQ(log.Statements(), expected) << c.name;
    }
}

// One refused query is enough to leave the schema unread, be it the table list or a single table's
// columns. Columns are asked in layout order, so QUICKINSERTORDER has already answered when the
// query for BigUnilateralTime is refused; what was read before does not make up for it.
TEST(VerdictTest, ASchemaThatCannotBeRead) {
    for (const char* refused : {upgrade::kTableListQuery, "pragma table_info('BigUnilateralTime');"}) {
        CallLog log;
        RecordingDb db("main", log);
        Script(db, {{"BigUnilateralTime", {"*ID"}}, {"QUICKINSERTORDER", {"AccountType"}}});
        // Set after the script, which has given both queries an answer: the refusal has to win
        // over it.
        db.Fail(refused);
        EXPECT_FALSE(upgrade::ReadSchema(db, kLayout).read) << refused;
    }
}

// A refused statement that adds what is there is harmless; so is an insert
// whose key is there, asked with one query; and a refused index's, asked
// once for the database's indexes. Anything else is listed.
TEST(VerdictTest, ClassifyRefusal) {
    struct Case {
        const char* statement;
        RefusalCause cause;
        // Compared exactly, so an empty list states that the statement must be classified from the
        // schema and its own text, without asking the database.
        std::vector<std::string> queries;  // sent to classify it
        // The rows returned for the query above; left empty by the cases that send none.
        std::vector<testing_db::Row> answer{};
    };
    // The key's value is picked out of the statement: ID is the table's first column, so the first
    // of the values (0,'INE',5,0) is its key. A count of 1 means the row is there, a count of 0
    // that something else was wrong.
    const std::string countZero = "select count(*) from BigUnilateralTime where ID=0;";
    // Counts the source rows whose key the target lacks, so its answer reads the other way round
    // from the count above: 0 means each row was copied and the refusal is harmless, 2 means two
    // rows are still wanting.
    const std::string copied =
        "select count(*) from Other where not exists (select 1 from BigUnilateralTime where "
        "BigUnilateralTime.ID=Other.ID);";
    // Names decide, in any case: adding accountid as varchar counts as there although the column
    // is an integer, and so does creating BigUnilateralTime with two of its four columns. Where an
    // insert lists its columns, the key is found by its place in that list, and a comma inside
    // quotes does not part values: (ExchangeID,ID) with ('a,b', 7) asks for ID=7. A null key, a
    // key left out and a table without a key leave nothing to ask, so those are listed. A table
    // named Other does not excuse an index of that name.
    const Case cases[] = {
        {"ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;", RefusalCause::AlreadyThere, {}},
        {"alter table quickinsertorder add column accountid varchar(32);", RefusalCause::AlreadyThere, {}},
        {"ALTER TABLE QUICKINSERTORDER ADD ClientType INTEGER;", RefusalCause::Other, {}},
        {"alter table Elsewhere add AccountType integer;", RefusalCause::Other, {}},
        {"ALTER TABLE QUICKINSERTORDER RENAME TO _QUICKINSERTORDER_old;", RefusalCause::Other, {}},
        // A rebuild an earlier run made: the table moved aside is there, and
        // so are the rows copied back.
        {"ALTER TABLE QUICKINSERTORDER RENAME TO Other;", RefusalCause::AlreadyThere, {}},
        {"INSERT INTO BigUnilateralTime SELECT ID, ExchangeID, Day, Month FROM Other;", RefusalCause::RowWithItsKey,
         {copied}, {{int64_t{0}}}},
        {"INSERT INTO BigUnilateralTime SELECT ID, ExchangeID, Day, Month FROM Other;", RefusalCause::Other, {copied},
         {{int64_t{2}}}},
        {"CREATE TABLE BigUnilateralTime(ID INTEGER PRIMARY KEY,ExchangeID varchar(31))", RefusalCause::AlreadyThere, {}},
        {"create table if not exists Other(a)", RefusalCause::AlreadyThere, {}},
        {"create table Absent(a)", RefusalCause::Other, {}},
        {"insert into BigUnilateralTime values(0,'INE',5,0);", RefusalCause::RowWithItsKey, {countZero}, {{int64_t{1}}}},
        {"insert into BigUnilateralTime values(0,'INE',5,0);", RefusalCause::Other, {countZero}, {{int64_t{0}}}},
        {"insert into BigUnilateralTime(ExchangeID,ID) values('a,b', 7);", RefusalCause::RowWithItsKey,
         {"select count(*) from BigUnilateralTime where ID=7;"}, {{int64_t{1}}}},
        {"insert into BigUnilateralTime values(NULL,'INE',5,0);", RefusalCause::Other, {}},
        {"insert into BigUnilateralTime(ExchangeID) values('INE');", RefusalCause::Other, {}},
        {"insert into QUICKINSERTORDER values(1,2);", RefusalCause::Other, {}},
        {"CREATE INDEX legorderIndex ON legorders (arid)", RefusalCause::AlreadyThere,
         {"select name from sqlite_master where type='index';"}, {{std::string("LEGORDERINDEX")}}},
        {"create unique index if not exists Other ON legorders(arid)", RefusalCause::Other,
         {"select name from sqlite_master where type='index';"}, {{std::string("legorderIndex")}}},
        {"update verinfo set dbversion=201;", RefusalCause::VersionRecord, {}},
        {"update verInfo set ver=44 where idx=0;", RefusalCause::VersionRecord, {}},
        {"update listcolumns set idx=3 where listid=101;", RefusalCause::Other, {}},
    };
    for (const Case& c : cases) {
        CallLog log;
        RecordingDb db("main", log);
        // Other is in the table list but not in the layout, so ReadSchema knows that it exists
        // without asking for its columns. That is enough for the rename and the create table that
        // name it.
        Script(db, {{"QUICKINSERTORDER", {"AccountType", "AccountId"}},
                    {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
                    {"Other", {"a"}}});
        upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        // Drops the queries ReadSchema sent, so that the log compared below holds those of the
        // classification alone. It has to stand between the two calls.
        log.calls.clear();
        for (const std::string& query : c.queries) db.Rows(query, c.answer);
        EXPECT_EQ(upgrade::ClassifyRefusal(db, schema, c.statement), c.cause) << c.statement;
        EXPECT_EQ(log.Statements(), c.queries) << c.statement;
    }
}

// An insert into a table of no layout entry, as the steps make for their
// default rows: its key is asked after its columns.
TEST(VerdictTest, ClassifyRefusalOfAnInsertIntoATableOutsideTheLayout) {
    // The number of rows found under the key: 1 explains the refusal, 0 does not.
    for (const int64_t held : {int64_t{1}, int64_t{0}}) {
        CallLog log;
        RecordingDb db("main", log);
        // The layout has no entry for panesconfig, so ReadSchema lists the table but does not ask
        // for its columns; ClassifyRefusal has to do so itself.
        Script(db, {{"QUICKINSERTORDER", {"AccountType", "AccountId"}}, {"panesconfig", {"*ID", "NAME", "VISIBLE", "DOCKSIDE", "FLOAT", "MEMO"}}});
        upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        log.calls.clear();
        const std::string count = "select count(*) from panesconfig where ID=37;";
        db.Rows(count, {{held}});
        EXPECT_EQ(upgrade::ClassifyRefusal(db, schema, "insert into panesconfig values(37,'a',0,0,0,' ');"),
                  held != 0 ? RefusalCause::RowWithItsKey : RefusalCause::Other);
        // The order matters: only the columns tell that ID is the key and comes first, and so that
        // 37 is the value to count by.
        EXPECT_EQ(log.Statements(), (std::vector<std::string>{"pragma table_info('panesconfig');", count}));
    }
}

// The table a refused statement changes, for telling the statements on a
// table only the client makes.
TEST(VerdictTest, ChangedTable) {
    // The name comes back as the statement spells it, without brackets. For an index it is the
    // table after ON, not the index. Creating a table or selecting from one changes no existing
    // table and gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';", "ArOrder"},
        {"alter table [ArLegOrder] add cancelpos integer default 0;", "ArLegOrder"},
        {"CREATE INDEX ArOrderIndex ON ArOrder (id,ArId)", "ArOrder"},
        {"create unique index if not exists I on legorders(arid)", "legorders"},
        {"insert into ArOrder values(1)", "ArOrder"},
        {"update ArOrder set OrderStatus=1 where OrderStatus=0;", "ArOrder"},
        {"delete from ArLegOrder where 1;", "ArLegOrder"},
        {"create table ArOrder(a)", ""},
        {"select * from ArOrder;", ""},
    };
    for (const auto& [statement, table] : cases) EXPECT_EQ(upgrade::ChangedTable(statement), table) << statement;
}

// The tables a file the run created lacks that no step creates: the
// client's own; a table a step creates is wanting, not the client's.
TEST(VerdictTest, ClientOnlyTables) {
    CallLog log;
    RecordingDb db("arbitrage", log);
    Script(db, {{"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}}});
    const upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
    // Named once although steps 31 and 135 both add columns to it. MainTradeInstrument is missing
    // too, but step 143 creates it, so it is not listed here.
    EXPECT_EQ(upgrade::ClientOnlyTables(kLayout, schema), std::vector<std::string>{"QUICKINSERTORDER"});
    // The third argument leaves out the client's tables. Without it QUICKINSERTORDER would be a
    // gap as well, as in the last case of LayoutGaps.
    EXPECT_EQ(upgrade::LayoutGaps(kLayout, schema, {"QUICKINSERTORDER"}), std::vector<std::string>{"MainTradeInstrument"});
}

// Default rows are compared by their keys alone, with one query per table
// that is there; a table without a key by its row count.
TEST(VerdictTest, DefaultRowGaps) {
    // Each entry is a table, its key columns and the key values of its default rows. LISTCOLUMNS
    // has a key of two columns, so "100" alone does not tell a row. AlgorithmSetData has no key,
    // and its one empty row stands for one row to be counted.
    const std::vector<upgrade::DefaultRows> defaults{
        {"LISTCOLUMNS", {"LISTID", "NAME"}, {{"100", "a"}, {"100", "b"}, {"101", "a"}}},
        {"BigUnilateralTime", {"ID"}, {{"0"}, {"1"}}},
        {"AlgorithmSetData", {}, {{}}},
        {"Absent", {"ID"}, {{"1"}}},
    };
    // In the order of the defaults, without Absent, which is not in the database and so is not
    // asked. The answers below are set by index into this list, so a change of order must be made
    // in both places.
    const std::vector<std::string> queries{"select LISTID,NAME from LISTCOLUMNS;", "select ID from BigUnilateralTime;",
                                           "select count(*) from AlgorithmSetData;"};
    struct Case {
        const char* name;
        std::vector<testing_db::Row> listColumns;
        std::vector<testing_db::Row> times;
        // The row count answered for AlgorithmSetData, the table without a key.
        int64_t settings;
        std::optional<std::vector<std::string>> gaps;
        upgrade::Language language = upgrade::Language::English;
    };
    // Of LISTCOLUMNS' three default rows, the second case holds (100, b) but neither (100, a) nor
    // (101, a); its other row (101, b) is no default row and makes up for nothing, hence 2 of 3.
    // In the first case the user's row 102 is passed over and the times come as 1, 0, so neither
    // extra rows nor their order count. The database answers keys as integers while the defaults
    // hold them as text, and the two must still match.
    const Case cases[] = {
        {"all there but a table, with rows of the user's own",
         {{int64_t{100}, std::string("a")}, {int64_t{100}, std::string("b")}, {int64_t{101}, std::string("a")},
          {int64_t{102}, std::string("mine")}},
         {{int64_t{1}}, {int64_t{0}}},
         1,
         std::vector<std::string>{"lacks Absent with its 1 default row"}},
        {"rows swallowed",
         {{int64_t{100}, std::string("b")}, {int64_t{101}, std::string("b")}},
         {},
         0,
         std::vector<std::string>{"LISTCOLUMNS lacks 2 of its 3 default rows",
                                  "BigUnilateralTime lacks 2 of its 2 default rows",
                                  "AlgorithmSetData lacks 1 of its 1 default row", "lacks Absent with its 1 default row"}},
        {"rows swallowed, in Chinese",
         {{int64_t{100}, std::string("b")}, {int64_t{101}, std::string("b")}},
         {},
         0,
         std::vector<std::string>{testing_db::Gbk("LISTCOLUMNS 的 3 行默认数据缺少 2 行"),
                                  testing_db::Gbk("BigUnilateralTime 的 2 行默认数据缺少 2 行"),
                                  testing_db::Gbk("AlgorithmSetData 的 1 行默认数据缺少 1 行"),
                                  testing_db::Gbk("缺少 Absent 及其 1 行默认数据")},
         upgrade::Language::Chinese},
    };
    for (const Case& c : cases) {
        const testing_db::ScopedLanguage language(c.language);
        CallLog log;
        RecordingDb db("main", log);
        // No columns are needed: the key columns come from the defaults and not from the schema,
        // which serves to tell which tables are there.
        Script(db, {{"LISTCOLUMNS", {}}, {"BigUnilateralTime", {}}, {"AlgorithmSetData", {}}});
        db.Rows(queries[0], c.listColumns);
        db.Rows(queries[1], c.times);
        db.Rows(queries[2], {{c.settings}});
        const upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        // ReadSchema has asked for the table list and for BigUnilateralTime's columns, which is in
        // the layout; those must not count among the queries for default rows.
        log.calls.clear();
        const auto gaps = upgrade::DefaultRowGaps(db, defaults, schema);
        // Asserts instead of expecting, because the loop below dereferences the result, which is
        // undefined for an empty optional.
        ASSERT_TRUE(gaps.has_value()) << c.name;
        std::vector<std::string> texts;
        for (const upgrade::DefaultRowGap& gap : *gaps) texts.push_back(gap.text);
        EXPECT_EQ(texts, *c.gaps) << c.name;
        EXPECT_EQ(log.Statements(), queries) << c.name;
    }
    CallLog log;
    RecordingDb db("main", log);
    Script(db, {{"LISTCOLUMNS", {}}});
    // The table is in the list, so its rows are asked for and refused. The result is then empty,
    // which differs from a list without gaps: that would claim the rows are there.
    db.Fail(queries[0]);
    // A table whose rows cannot be read leaves nothing to say.
    EXPECT_FALSE(upgrade::DefaultRowGaps(db, defaults, upgrade::ReadSchema(db, kLayout)).has_value());
}

// A database that holds the layout and whose one refused statement adds
// what is there is complete; one that could not be opened is not, and a
// statement on it is explained by nothing. The verdict reads the same in
// Chinese, the statement as it was sent.
TEST(VerdictTest, TheVerdictInEachLanguage) {
    const std::string alter = "ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;";
    // Without default rows the verdict rests on the layout, the version and the one refused
    // statement.
    const std::vector<upgrade::DefaultRows> noDefaultRows;
    struct Case {
        upgrade::Language language;
        // Decides whether the outcome has a connection and a stored version, and is also the
        // expected value of the verdict's complete flag.
        bool opened;
        std::string block;
        std::string summary;
    };
    // Serves as both block and summary, the block with a newline added: with nothing to list,
    // there is no more to say.
    const std::string complete = "Upgrade complete: vemradb.dat at 201. 1 statement was refused; it adds what is "
                                 "already there.";
    const std::string completeInChinese =
        testing_db::Gbk("升级完成：vemradb.dat 的版本为 201。1 条语句被拒绝；它添加的内容都已存在。");
    // The 1 way is the failure to open, counted as a difference of its own; the tables are not
    // listed as missing. The block ends with this text, below the lists it refers to, while the
    // summary puts the version not reached in front of it.
    const std::string incomplete =
        "Upgrade finished but incomplete: vemradb.dat differs from what the release expects in 1 way; 1 refused "
        "statement is not explained (listed above). Keep dbupgrade.log for support.";
    const std::string incompleteInChinese =
        testing_db::Gbk("升级已结束，但不完整：vemradb.dat 有 1 处与该版本客户端的预期不符；1 "
                        "条被拒绝的语句无法解释（详见上文）。请保留 dbupgrade.log 以便技术支持。");
    // In the Chinese block the statement is joined outside the conversion, since it must appear
    // exactly as it was sent, between two converted pieces.
    const Case cases[] = {
        {upgrade::Language::English, true, complete + "\n", complete},
        {upgrade::Language::Chinese, true, completeInChinese + "\n", completeInChinese},
        {upgrade::Language::English, false,
         "vemradb.dat differs from what the release expects:\n"
         "  it could not be opened\n"
         "Refused, and not explained by what the databases hold:\n"
         "  step 31 of vemradb.dat: " + alter + "\n"
         "1 statement was refused; none is explained.\n" + incomplete + "\n",
         "vemradb.dat not at 201. " + incomplete},
        {upgrade::Language::Chinese, false,
         testing_db::Gbk("vemradb.dat 与该版本客户端的预期不符：\n"
                         "  无法打开\n"
                         "被拒绝、且无法用数据库中已有内容解释的语句：\n"
                         "  vemradb.dat 的步骤 31：") + alter + "\n" +
             testing_db::Gbk("1 条语句被拒绝；都无法解释。\n") + incompleteInChinese + "\n",
         testing_db::Gbk("vemradb.dat 的版本不是 201。") + incompleteInChinese},
    };
    for (const Case& c : cases) {
        const testing_db::ScopedLanguage language(c.language);
        CallLog log;
        RecordingDb db("main", log);
        // Scripted in full for the unopened cases too, though their outcome is given no
        // connection. The cases therefore differ in the connection and the stored version, not in
        // what the database holds.
        Script(db, {{"QUICKINSERTORDER", {"AccountType|integer|0", "AccountId|text|''", "InstrumentType|blob"}},
                    {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
                    {"MainTradeInstrument", {"exchange", "product", "instrument"}}});
        // The refused statement carries its file and step, from which "step 31 of vemradb.dat" is
        // worded. With the connection, AccountType is found in place and the refusal is explained;
        // without one there is nothing to explain it by. An unopened database has no stored
        // version, so its summary says that it is not at 201.
        std::vector<upgrade::DatabaseOutcome> databases{{.file = "vemradb.dat",
                                                         .connection = c.opened ? &db : nullptr,
                                                         .layout = kLayout,
                                                         .defaultRows = noDefaultRows,
                                                         .finalVersion = 201,
                                                         .storedVersion = c.opened ? std::optional<int64_t>(201)
                                                                                   : std::nullopt,
                                                         .newerVersion = std::nullopt,
                                                         .refused = {{"vemradb.dat", {{}, 31, alter}}}}};
        const upgrade::Verdict verdict = upgrade::GiveVerdict(databases, "");
        // Chinese texts are in GBK, so the failure messages turn them into UTF-8 to be readable;
        // the comparisons themselves are made on the texts as given.
        EXPECT_EQ(verdict.complete, c.opened) << testing_db::Utf8(verdict.block);
        EXPECT_EQ(verdict.block, c.block) << testing_db::Utf8(verdict.block);
        EXPECT_EQ(verdict.summary, c.summary) << testing_db::Utf8(verdict.summary);
    }
}

}  // namespace
