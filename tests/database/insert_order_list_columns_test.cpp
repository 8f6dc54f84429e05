#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chains/main/procedures.h"
#include "library/vemradb.h"
#include "tests/support/chain_databases.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/sample_databases.h"

namespace {

using namespace testing_db;

// List 117 with a price column at 5, beside a column of another list that must
// not move.
const char* const kLayout[] = {
    "create table listcolumns(ID integer primary key, listid integer, name varchar(50), textcolor integer, "
    "backcolor integer, font varchar(50), fontsize integer, width integer, idx integer, ISVISIBLE integer, "
    "align integer, weight integer, reserved integer);",
    "insert into listcolumns values(NULL,117,'合约',3289650,6579300,'黑体',20,100,0,1,0,0,0);",
    "insert into listcolumns values(NULL,117,'委托价格',3289650,6579300,'黑体',20,100,5,1,0,0,0);",
    "insert into listcolumns values(NULL,117,'成交价差',3289650,6579300,'黑体',20,100,21,1,0,0,0);",
    "insert into listcolumns values(NULL,118,'委托价格',3289650,6579300,'黑体',20,100,5,1,0,0,0);",
};

using Layout = std::vector<std::pair<std::string, int>>;

// Builds the layout, runs the step on it and gives list 117 in its order, then
// list 118. A non-empty `refused` (a condition on old and new rows) makes the
// engine refuse the updates that meet it.
Layout RunStep(const std::string& refused = "") {
    ScratchDirectory dir;
    const auto file = dir / "vemradb.dat";
    DbConnection* db = CreateVemraDB();
    EXPECT_EQ(db->Open(file.c_str(), kOpenMode, kOpenOrCreate), 0);
    for (const char* statement : kLayout) EXPECT_EQ(db->Execute(Gbk(statement).c_str()), 0) << statement;
    if (!refused.empty()) {
        const std::string trigger =
            "create trigger refuse before update on listcolumns when " + refused + " begin select raise(abort, ''); end;";
        EXPECT_EQ(db->Execute(Gbk(trigger).c_str()), 0);
    }
    EXPECT_EQ(testing_db::Printed([db] { upgrade::InsertOrderListColumns(testing_db::ChainDatabases(*db, *db).databases); }), "");
    db->Close();

    Layout layout;
    for (const TextRow& row : QueryRows(file, "select name, idx from listcolumns order by listid, idx;", 2)) {
        layout.emplace_back(Utf8(row[0].value_or("NULL")), std::stoi(row[1].value_or("0")));
    }
    return layout;
}

TEST(InsertOrderListColumnsTest, PlacesTheNewColumnsBeforeThePrice) {
    EXPECT_EQ(RunStep(), (Layout{{"合约", 0}, {"触发类型", 5}, {"触发条件", 6}, {"委托价格", 7}, {"成交价差", 23},
                                 {"委托价格", 5}}));
}

// The refused move comes after the move of "成交价差" and before the others;
// both the earlier and the later moves are kept.
TEST(InsertOrderListColumnsTest, ARefusedMoveKeepsTheOtherMoves) {
    EXPECT_EQ(RunStep("old.name='触发类型' and new.idx=27"),
              (Layout{{"合约", 0}, {"触发类型", 5}, {"触发条件", 6}, {"委托价格", 7}, {"成交价差", 23}, {"委托价格", 5}}));
}

}  // namespace
