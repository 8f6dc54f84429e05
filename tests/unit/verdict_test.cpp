// The verdict's pieces over a recording connection: what a layout finds
// wanting in a schema, and why a refused statement was refused.
#include <gtest/gtest.h>
#include <strings.h>

#include "chains/common/schema.h"
#include "driver/refusal_cause.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::RecordingDb;
using upgrade::RefusalCause;

// A table with its columns; a name starting with '*' is in the primary key.
testing_db::Row Column(int64_t cid, std::string name) {
    const bool key = name.front() == '*';
    if (key) name.erase(0, 1);
    return {cid, name, std::string("integer"), int64_t{0}, testing_db::Null, int64_t{key ? 1 : 0}};
}

// As the engine, a table's columns are given for its name in any case.
void Script(RecordingDb& db, const std::vector<std::pair<std::string, std::vector<std::string>>>& tables) {
    std::vector<testing_db::Row> list;
    std::vector<std::pair<std::string, std::vector<testing_db::Row>>> columns;
    for (const auto& [table, names] : tables) {
        list.push_back({table});
        std::vector<testing_db::Row> rows;
        for (const std::string& column : names) rows.push_back(Column(int64_t(rows.size()), column));
        columns.emplace_back("pragma table_info('" + table + "');", rows);
    }
    db.Rows(upgrade::kTableListQuery, list);
    db.RowsFrom([columns](const std::string& query) {
        for (const auto& [asked, rows] : columns) {
            if (strcasecmp(asked.c_str(), query.c_str()) == 0) return rows;
        }
        return std::vector<testing_db::Row>{};
    });
}

const upgrade::Layout kLayout{
    {31, "QUICKINSERTORDER", upgrade::kAddsColumns,
     {{"AccountType", upgrade::Affinity::Integer, "0"}, {"AccountId", upgrade::Affinity::Text, "''"}}},
    {113, "BigUnilateralTime", upgrade::kCreatesTable, {"ID", "ExchangeID", "Day", "Month"}},
    {135, "quickinsertorder", upgrade::kAddsColumns, {{"InstrumentType", upgrade::Affinity::Blob, nullptr}}},
    {143, "MainTradeInstrument", upgrade::kCreatesTable, {"exchange", "product", "instrument"}},
};

// What is wanting, each once, in layout order, a table spelled as its first
// entry spells it; names match in any case.
TEST(VerdictTest, LayoutGaps) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> tables;
        std::vector<std::string> gaps;
    };
    const Case cases[] = {
        {"all there, in other cases",
         {{"quickinsertorder", {"accounttype", "ACCOUNTID", "InstrumentType"}},
          {"BIGUNILATERALTIME", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {}},
        {"two columns and a table missing",
         {{"QUICKINSERTORDER", {"InstrumentType"}}, {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}}},
         {"QUICKINSERTORDER.AccountType", "QUICKINSERTORDER.AccountId", "MainTradeInstrument"}},
        {"a table missing is named once",
         {{"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
          {"MainTradeInstrument", {"exchange", "product", "instrument"}}},
         {"QUICKINSERTORDER"}},
    };
    for (const Case& c : cases) {
        CallLog log;
        RecordingDb db("main", log);
        Script(db, c.tables);
        const upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        EXPECT_TRUE(schema.read) << c.name;
        EXPECT_EQ(upgrade::LayoutGaps(kLayout, schema), c.gaps) << c.name;
        // The table list, then each layout table there, as the layout first spells it.
        std::vector<std::string> expected{upgrade::kTableListQuery};
        for (const char* table : {"QUICKINSERTORDER", "BigUnilateralTime", "MainTradeInstrument"}) {
            for (const auto& [name, columns] : c.tables) {
                if (strcasecmp(name.c_str(), table) == 0) expected.push_back(std::string("pragma table_info('") + table + "');");
            }
        }
        EXPECT_EQ(log.Statements(), expected) << c.name;
    }
}

TEST(VerdictTest, ASchemaThatCannotBeRead) {
    for (const char* refused : {upgrade::kTableListQuery, "pragma table_info('BigUnilateralTime');"}) {
        CallLog log;
        RecordingDb db("main", log);
        Script(db, {{"BigUnilateralTime", {"*ID"}}, {"QUICKINSERTORDER", {"AccountType"}}});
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
        std::vector<std::string> queries;  // sent to classify it
        std::vector<testing_db::Row> answer{};
    };
    const std::string countZero = "select count(*) from BigUnilateralTime where ID=0;";
    const Case cases[] = {
        {"ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;", RefusalCause::AlreadyThere, {}},
        {"alter table quickinsertorder add column accountid varchar(32);", RefusalCause::AlreadyThere, {}},
        {"ALTER TABLE QUICKINSERTORDER ADD ClientType INTEGER;", RefusalCause::Other, {}},
        {"alter table Elsewhere add AccountType integer;", RefusalCause::Other, {}},
        {"ALTER TABLE QUICKINSERTORDER RENAME TO _QUICKINSERTORDER_old;", RefusalCause::Other, {}},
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
        {"update verinfo set dbversion=201;", RefusalCause::Other, {}},
    };
    for (const Case& c : cases) {
        CallLog log;
        RecordingDb db("main", log);
        Script(db, {{"QUICKINSERTORDER", {"AccountType", "AccountId"}},
                    {"BigUnilateralTime", {"*ID", "ExchangeID", "Day", "Month"}},
                    {"Other", {"a"}}});
        upgrade::Schema schema = upgrade::ReadSchema(db, kLayout);
        log.calls.clear();
        for (const std::string& query : c.queries) db.Rows(query, c.answer);
        EXPECT_EQ(upgrade::ClassifyRefusal(db, schema, c.statement), c.cause) << c.statement;
        EXPECT_EQ(log.Statements(), c.queries) << c.statement;
    }
}

}  // namespace
