// What main steps 91 to 144 leave stored after runs of the real tool on the
// sample databases: the nine rebuilt tables, the new and re-laid lists, the
// trigger columns of list 117, and the order and gates of steps 120 and 119.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;
namespace fs = std::filesystem;

// The sample databases upgraded from one start version, built and run once
// per test process and shared by the tests that need that start.
struct Upgraded {
    ScratchDirectory dir;
    fs::path main() const { return dir / "vemradb.dat"; }
};

// A trigger notes, each time tableupdatetime row 8 is written, whether
// InsertViewBtn exists at that moment: it tells which of steps 120 and 119
// ran first.
const char* const kOrderWitness[] = {
    "create table RowEightWritten(InsertViewBtnExists integer);",
    "create trigger NoteRowEight after insert on tableupdatetime when new.ID=8 begin "
    "insert into RowEightWritten select count(*) from sqlite_master where name='InsertViewBtn'; end;",
};

const Upgraded& UpgradedFrom(int start) {
    static std::map<int, std::unique_ptr<Upgraded>> runs;
    std::unique_ptr<Upgraded>& upgraded = runs[start];
    if (!upgraded) {
        upgraded = std::make_unique<Upgraded>();
        BuildSampleDatabases(upgraded->dir.path());
        for (const char* statement : kOrderWitness) EXPECT_EQ(ExecuteOn(upgraded->main(), statement), 0) << statement;
        const ToolRun run = RunTool(upgraded->dir.path(), {std::to_string(start)});
        // Starting above the samples' version leaves steps out: incomplete.
        EXPECT_EQ(run.exitStatus, start <= 31 ? 0 : 12) << run.errors;
    }
    return *upgraded;
}

std::vector<std::string> Texts(const std::vector<TextRow>& rows) {
    std::vector<std::string> texts;
    for (const TextRow& row : rows) texts.push_back(Utf8(row.at(0).value_or("NULL")));
    return texts;
}

// The first column of the rows of a query (UTF-8) on the upgraded main
// database.
std::vector<std::string> Stored(const Upgraded& upgraded, const std::string& query) {
    return Texts(QueryRows(upgraded.main(), Gbk(query), 1));
}

std::vector<std::string> ColumnsOf(const fs::path& file, const std::string& table) {
    return Texts(QueryRows(file, "select name from pragma_table_info('" + table + "');", 1));
}

std::string Joined(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ",") + column;
    return list;
}

// Every row of `table` on `file`, on the given columns, in one fixed order.
std::vector<TextRow> RowsOn(const fs::path& file, const std::string& table, const std::vector<std::string>& columns) {
    const std::string list = Joined(columns);
    return QueryRows(file, "select " + list + " from " + table + " order by " + list + ";",
                     static_cast<int>(columns.size()));
}

// A table rebuilt by step 143, and the column of it that a later step
// rewrites.
struct RebuiltTable {
    const char* name;
    const char* rewrittenLater;
};

// The rebuilt tables hold the sample's rows with every value it stored, and
// every value of the copy the rebuild moved aside, columns added by earlier
// steps included.
TEST(MainSteps91To144LayoutTest, RebuiltTablesKeepEveryOldRowAndValue) {
    const RebuiltTable tables[] = {
        {"ArbitrageInstrumentInfo", "cmbsource"},  // set by the combination settings carry-over
        {"INSTRUMENT", ""}, {"INSTRUMENTCOMMISSION", ""}, {"INSTRUMENTLIST", ""}, {"INSTRUMENTMARGIN", ""},
        {"INSTRUMENTPRORITY", ""}, {"PARKEDORDER", ""}, {"TriggerOrder", ""}, {"lossprofitorder", ""},
    };
    const Upgraded& upgraded = UpgradedFrom(30);
    ScratchDirectory pristine;
    const fs::path sample = pristine / "vemradb.dat";
    BuildDatabase(sample, "main_v30");

    for (const RebuiltTable& table : tables) {
        SCOPED_TRACE(table.name);
        const std::vector<std::string> sampleColumns = ColumnsOf(sample, table.name);
        const std::vector<TextRow> sampleRows = RowsOn(sample, table.name, sampleColumns);
        ASSERT_FALSE(sampleRows.empty());
        EXPECT_EQ(RowsOn(upgraded.main(), table.name, sampleColumns), sampleRows);

        const std::string old = std::string("_") + table.name + "_old_20210222";
        std::vector<std::string> oldColumns;
        for (const std::string& column : ColumnsOf(upgraded.main(), old)) {
            if (column != table.rewrittenLater) oldColumns.push_back(column);
        }
        ASSERT_FALSE(oldColumns.empty()) << "no table " << old;
        EXPECT_EQ(RowsOn(upgraded.main(), table.name, oldColumns), RowsOn(upgraded.main(), old, oldColumns));
    }
}

// The positions and names of one list, lowest position first; `below`
// limits the positions read.
using Layout = std::vector<std::pair<int, std::string>>;
Layout ListLayout(const Upgraded& upgraded, int list, int below = 1 << 30) {
    Layout layout;
    for (const TextRow& row :
         QueryRows(upgraded.main(),
                   "select idx,name from listcolumns where listid=" + std::to_string(list) +
                       " and idx<" + std::to_string(below) + " order by idx,name;",
                   2)) {
        layout.emplace_back(std::stoi(row.at(0).value()), Utf8(row.at(1).value_or("NULL")));
    }
    return layout;
}

// A list these steps create: its caption, how many columns it gets here,
// its first and last column, and whether later steps add columns (always
// behind these ones).
struct NewList {
    int id;
    const char* caption;
    int columns;
    const char* first;
    const char* last;
    bool widenedLater;
};

TEST(MainSteps91To144LayoutTest, NewListsHoldTheirColumnsInPositionsFromZero) {
    const NewList lists[] = {
        {121, "账户分组", 26, "展开", "资金当前使用比例", true},
        {133, "本地套利分组", 27, "展开", "报单数量模式", true},
        {134, "分组成交合计", 8, "分组", "成交均价", false},
        {135, "组合报单", 16, "选中", "Vega", true},
        {136, "账户管理", 28, "账号", "内外盘", true},
        {137, "策略面板", 23, "账户", "备注", true},
        {138, "指令面板", 24, "账户", "撤销时间", true},
        {139, "篮子行情", 10, "策略名称", "公式", false},
        {140, "篮子下单信息", 15, "本地报单编号", "成交份数", true},
        {141, "篮子下单信息分组", 16, "分组名", "成交份数", false},
    };
    const Upgraded& upgraded = UpgradedFrom(30);
    for (const NewList& list : lists) {
        SCOPED_TRACE(list.id);
        EXPECT_EQ(Stored(upgraded, "select NAME from LISTS where ID=" + std::to_string(list.id) + ";"),
                  std::vector<std::string>{list.caption});
        const Layout own = ListLayout(upgraded, list.id, list.columns);
        ASSERT_EQ(own.size(), static_cast<size_t>(list.columns));
        for (int idx = 0; idx < list.columns; ++idx) EXPECT_EQ(own[idx].first, idx);
        EXPECT_EQ(own.front().second, list.first);
        EXPECT_EQ(own.back().second, list.last);
        if (!list.widenedLater) {
            EXPECT_EQ(ListLayout(upgraded, list.id).size(), own.size());
        }
    }
}

// Step 130 lays out list 114 anew in its first fifteen positions, "C/S"
// first, and drops the columns it had before that are not among them; from
// 92 those are the sample's own, from 30 the ones earlier steps gave it. Step
// 116 puts the four replaced columns of list 118 behind the others, once each.
TEST(MainSteps91To144LayoutTest, ReLaidListsHoldTheirColumnsOnce) {
    struct Placed {
        int start;
        int list;
        const char* name;
        std::vector<int> positions;  // none: the column is gone
    };
    const Placed cases[] = {
        {30, 114, "C/S", {0}},      {30, 114, "止盈", {}},      {30, 114, "止损", {}},
        {92, 114, "C/S", {0}},      {92, 114, "触发价格", {}},  {92, 114, "执行价格", {}},
        {92, 114, "资金账号", {}},  {30, 118, "策略", {12}},    {30, 118, "主动腿", {13}},
        {30, 118, "比例", {14}},    {30, 118, "公式", {15}},
    };
    for (const Placed& placed : cases) {
        SCOPED_TRACE(std::to_string(placed.start) + " " + std::to_string(placed.list) + " " + placed.name);
        std::vector<int> positions;
        for (const auto& [idx, name] : ListLayout(UpgradedFrom(placed.start), placed.list)) {
            if (name == placed.name) positions.push_back(idx);
        }
        EXPECT_EQ(positions, placed.positions);
    }
    for (int start : {30, 92}) {
        SCOPED_TRACE(start);
        const Layout fifteen = ListLayout(UpgradedFrom(start), 114, 15);
        ASSERT_EQ(fifteen.size(), 15u);
        for (int idx = 0; idx < 15; ++idx) EXPECT_EQ(fifteen[idx].first, idx);
    }
}

// From 92 list 117 is the sample's layout when step 92 reads it: the two
// trigger columns take the place of "委托价格", which moves two places on
// with every column behind it. Later steps add columns from 27 on only.
TEST(MainSteps91To144LayoutTest, TriggerColumnsTakeThePlaceOfTheOrderPrice) {
    ScratchDirectory pristine;
    BuildDatabase(pristine / "vemradb.dat", "main_v30");
    Layout expected;
    int price = -1;
    for (const TextRow& row :
         QueryRows(pristine / "vemradb.dat", "select idx,name from listcolumns where listid=117;", 2)) {
        expected.emplace_back(std::stoi(row.at(0).value()), Utf8(row.at(1).value()));
        if (expected.back().second == "委托价格") price = expected.back().first;
    }
    ASSERT_GT(price, 0);
    for (auto& column : expected) {
        if (column.first >= price) column.first += 2;
    }
    expected.emplace_back(price, "触发类型");
    expected.emplace_back(price + 1, "触发条件");
    std::sort(expected.begin(), expected.end());

    const Upgraded& upgraded = UpgradedFrom(92);
    EXPECT_EQ(ListLayout(upgraded, 117, 27), expected);
    // Step 143 hides the column step 111 added.
    EXPECT_EQ(Stored(upgraded, "select ISVISIBLE from listcolumns where listid=117 and name='主动腿平仓量';"),
              std::vector<std::string>{"0"});
}

// Step 120 stands before step 119 and each keeps its own gate: from 119 the
// row 8 of tableupdatetime is written while InsertViewBtn does not exist yet,
// and from 120 step 119 neither makes the buttons nor drops the filter pane.
TEST(MainSteps91To144LayoutTest, Step120RunsBeforeStep119AndKeepsItsOwnGate) {
    struct Gate {
        int start;
        bool buttons;  // step 119 ran: InsertViewBtn made, the filter pane gone
    };
    for (const Gate& gate : {Gate{119, true}, Gate{120, false}}) {
        SCOPED_TRACE(gate.start);
        const Upgraded& upgraded = UpgradedFrom(gate.start);
        EXPECT_EQ(Stored(upgraded, "select InsertViewBtnExists from RowEightWritten;"), std::vector<std::string>{"0"});
        EXPECT_EQ(Stored(upgraded, "select count(*) from panesconfig where name='过滤';"),
                  std::vector<std::string>{gate.buttons ? "0" : "1"});
        if (gate.buttons) {
            // Rows 1 to 7 from step 119 and 8 and 9 from step 143; steps 129
            // and 136 leave button 1 shown and button 6 hidden.
            EXPECT_EQ(Stored(upgraded, "select ID from InsertViewBtn order by ID;"),
                      (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
            EXPECT_EQ(Stored(upgraded, "select IsShow from InsertViewBtn where ID in (1,6) order by ID;"),
                      (std::vector<std::string>{"1", "0"}));
        } else {
            EXPECT_NE(ExecuteOn(upgraded.main(), "select * from InsertViewBtn;"), 0);
        }
    }
}

}  // namespace
