// The lists, settings, default rows and tables that main steps 31 to 90 leave
// in the sample databases: right after step 90, and after a whole run of the
// tool wherever the later steps leave them alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chains/common/run_steps.h"
#include "chains/main/steps.h"
#include "library/vemradb.h"
#include "tests/support/chain_databases.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;

const char kMain[] = "vemradb.dat";
const char kArbitrage[] = "VarUruzuvozi.dat";

// The sample databases after one way of upgrading them; built on first use and
// shared by the tests of this binary.
class Upgraded {
public:
    template <typename Upgrade>
    explicit Upgraded(Upgrade upgrade) {
        BuildSampleDatabases(dir_.path());
        upgrade(dir_.path());
    }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    ScratchDirectory dir_;
};

// No run of the tool stops after step 90, so these steps run alone, through
// the real library, as the chain runs them from the start version.
void RunStepsTo90(const std::filesystem::path& dir, int startVersion) {
    DbConnection* main = CreateVemraDB();
    DbConnection* arbitrage = CreateVemraDB();
    EXPECT_EQ(main->Open((dir / kMain).c_str(), kOpenMode, kOpenExisting), 0);
    EXPECT_EQ(arbitrage->Open((dir / kArbitrage).c_str(), kOpenMode, kOpenExisting), 0);
    testing_db::ScriptedRoom room;
    testing_db::Printed([&] {
        testing_db::ChainDatabases chains(*main, *arbitrage);
        upgrade::RunSteps(upgrade::MainStepsFrom31To90(), startVersion, chains.databases,
                          {upgrade::ChainDatabase::Main, "vemradb.dat", "update verinfo set dbversion=%d;", 91, true},
                          room, chains.progress);
    });
    main->Close();
    arbitrage->Close();
}

const Upgraded& AfterStep90() {
    static const Upgraded run([](const std::filesystem::path& dir) { RunStepsTo90(dir, 30); });
    return run;
}

const Upgraded& AfterStep90From69() {
    static const Upgraded run([](const std::filesystem::path& dir) { RunStepsTo90(dir, 69); });
    return run;
}

const Upgraded& AfterToolRun() {
    static const Upgraded run([](const std::filesystem::path& dir) { RunTool(dir); });
    return run;
}

// What the steps after 90 do to a list or a row checked here.
enum class Later {
    LeaveAlone,
    AppendColumns,  // a list keeps its columns in front and gets more behind them
    Change,
};

// A list's columns in the order shown, each at the idx of its place.
struct ListLayout {
    int list;
    std::vector<std::string> columns;
    Later later;
};

const std::vector<ListLayout> kListLayouts = {
    {120, {"合约", "方向", "数量"}, Later::LeaveAlone},
    {122, {"账户", "合约", "买卖", "数量", "价格", "浮盈"}, Later::AppendColumns},
    {123, {"最低价", "最高价", "涨跌幅", "理论价", "涨跌", "卖量", "卖价", "买量", "买价", "最新价", "成交量", "持仓量",
           "昨结算", "开盘价", "昨收盘", "涨停价", "跌停价"}, Later::LeaveAlone},
    {124, {"最低价", "最高价", "涨跌幅", "理论价", "涨跌", "卖量", "卖价", "买量", "买价", "最新价", "成交量", "持仓量",
           "昨结算", "开盘价", "昨收盘", "涨停价", "跌停价"}, Later::LeaveAlone},
    {127, {"期货价格", "Delta", "Gamma", "Theta", "Vega"}, Later::LeaveAlone},
    {128, {"组名", "合约", "买卖", "开平", "投保", "未成交量", "报单价格"}, Later::AppendColumns},
    {129, {"组名", "合约", "买卖", "投保", "数量"}, Later::AppendColumns},
    // The fixed order, "投保" replaced by "投机" and "套保", then the two
    // columns added behind it.
    {101, {"合约", "总持仓", "昨仓", "买卖", "可平量", "今仓", "持仓盈亏", "持仓均价", "占用保证金", "交易所",
           "开仓均价", "逐笔盈亏", "账号", "投机", "套保", "保证金:动态权益", "市值", "行权"}, Later::AppendColumns},
    // "C/S" first, then the eleven columns of the new layout (two of them
    // renamed since) and those added behind them, all one place on; none of
    // the old layout is left. Later steps lay the list out anew.
    {114, {"C/S", "账号", "合约", "买卖", "开平", "数量", "触发条件", "委托价", "委托超价", "报单编号", "报单状态",
           "有效期", "有效时间", "追单", "止盈", "止损", "投保"}, Later::Change},
};

using Layout = std::vector<std::pair<std::string, int>>;

Layout Expected(const ListLayout& layout) {
    Layout expected;
    for (const std::string& name : layout.columns) expected.emplace_back(name, static_cast<int>(expected.size()));
    return expected;
}

Layout Stored(const Upgraded& run, int list) {
    Layout layout;
    const std::string query =
        "select name, idx from listcolumns where listid=" + std::to_string(list) + " order by idx, ID;";
    for (const TextRow& row : QueryRows(run / kMain, query, 2)) {
        layout.emplace_back(Utf8(row[0].value_or("NULL")), std::stoi(row[1].value_or("-1")));
    }
    return layout;
}

TEST(MainSteps31To90LayoutTest, ListsAfterStep90) {
    for (const ListLayout& layout : kListLayouts) {
        SCOPED_TRACE("list " + std::to_string(layout.list));
        EXPECT_EQ(Stored(AfterStep90(), layout.list), Expected(layout));
    }
}

using TextRows = std::vector<std::vector<std::string>>;

// A query and the rows it gives (UTF-8).
struct StoredRows {
    const char* file;
    const char* query;
    TextRows rows;
    Later later;
};

const std::vector<StoredRows> kStoredRows = {
    {kMain, "select ID, NAME from LISTS where ID in (120, 122, 123, 124, 127, 128, 129) order by ID;",
     {{"120", "持仓统计"}, {"122", "组合持仓"}, {"123", "买权"}, {"124", "卖权"}, {"127", "delta"}, {"128", "未成交分组"},
      {"129", "持仓分组"}}, Later::LeaveAlone},
    {kMain, "select ID, NAME, WEIGHT from LISTS where ID in (101, 114) order by ID;",
     {{"101", "持仓", "400"}, {"114", "条件单", "400"}}, Later::LeaveAlone},
    {kMain, "select ID, NAME from panesconfig where ID in (14, 24, 25, 26, 27) order by ID;",
     {{"14", "条件单"}, {"24", "期权行情"}, {"25", "盈亏曲线"}, {"26", "组合报单"}, {"27", "DELTA参数"}}, Later::LeaveAlone},
    // Later steps delete these two panes.
    {kMain, "select ID, NAME from panesconfig where ID in (22, 23) order by ID;",
     {{"22", "V1下单板"}, {"23", "V2下单板"}}, Later::Change},
    // Row 59 replaces the sample's older row of that key.
    {kMain, "select ID, VALUE, MEMO from systemconfigs where ID in (50, 59) order by ID;",
     {{"50", "1", "改单提示"}, {"59", "0", ""}}, Later::LeaveAlone},
    {kMain, "select ID, NAME from configitems where ID in (12, 13) order by ID;",
     {{"12", "下单版设置"}, {"13", "V2下单板设置"}}, Later::LeaveAlone},
    {kMain, "select ID, STYLE, COLOR from FOCUSROWSTYLE where ID=118;", {{"118", "2", "16360713"}}, Later::LeaveAlone},
    {kMain, "select ENABLED, COOKIETYPE, NAME, CONTENT from COOKIEDATA where COOKIETYPE=3;", {{"1", "3", "", ""}},
     Later::LeaveAlone},
    {kMain, "select ID, ModelName from Optionpricingmodel;", {{"0", "Black-Scholes模型"}}, Later::LeaveAlone},
    // The minute columns are inserted again behind the others, then renamed.
    {kMain, "select name, idx, width from listcolumns where listid=100 and idx between 29 and 32 order by idx;",
     {{"5分钟", "29", "100"}, {"15分钟", "30", "100"}, {"30分钟", "31", "100"}, {"60分钟", "32", "100"}},
     Later::LeaveAlone},
    // "资金账号" is renamed in every list and keeps its place; later steps move
    // list 117's columns and bring new lists with "账号".
    {kMain, "select count(*) from listcolumns where name='资金账号';", {{"0"}}, Later::LeaveAlone},
    {kMain, "select listid, idx from listcolumns where name='账号' order by listid;",
     {{"101", "12"}, {"102", "10"}, {"108", "9"}, {"109", "8"}, {"110", "9"}, {"111", "7"}, {"112", "8"}, {"114", "1"},
      {"117", "14"}, {"119", "0"}, {"1000", "10"}}, Later::Change},
};

TextRows Rows(const Upgraded& run, const char* file, const std::string& query, int columns) {
    TextRows rows;
    for (const TextRow& row : QueryRows(run / file, Gbk(query), columns)) {
        std::vector<std::string> texts;
        for (const auto& value : row) texts.push_back(Utf8(value.value_or("NULL")));
        rows.push_back(texts);
    }
    return rows;
}

void ExpectRows(const Upgraded& run, const StoredRows& stored) {
    SCOPED_TRACE(std::string(stored.file) + ": " + stored.query);
    EXPECT_EQ(Rows(run, stored.file, stored.query, static_cast<int>(stored.rows[0].size())), stored.rows);
}

// Tables made and columns added, in the order they stand in their tables.
struct TableColumns {
    const char* file;
    const char* table;
    const char* columns;  // comma-separated
    bool created;         // the table's only columns; otherwise added to it
};

const std::vector<TableColumns> kTableColumns = {
    {kMain, "trigerrisk",
     "accountid,ordersysid,orderref,frontid,sessionid,losstick,profittick,losspricetype,profitpricetype,lossprice,"
     "profitprice,trigerid,tradingday,vol,riskpricetype", true},
    {kMain, "OrderSource", "AccountID,ordersysid,TradingDay,OrderSource", true},
    {kMain, "instrumentKey", "key,instrument", true},
    {kMain, "TriggeredLossProfitOrder", "AccountID,TradingDay,TradingDate,Message", true},
    {kMain, "TriggeredTriggerOrder", "AccountID,TradingDay,TradingDate,Message", true},
    {kMain, "Optionpricingmodel",
     "ID,Start,ModelName,Riskfreeinterestrate,Yearnumbertype,Years,Targetpricetype,Optionpricetype", true},
    {kMain, "QUICKINSERTORDER", "AccountType,AccountId", false},
    {kMain, "LOSSPROFITORDER", "strValidDate,strValTime,ensure,hedge,breakprice", false},
    {kMain, "LOSSPROFITCONFIG", "breakprice", false},
    {kMain, "TriggerOrder", "strValidDate,Ensure,TriggerOrderType,strValTime,hedge", false},
    {kMain, "parkedorder", "ParkedTriggerType", false},
    {kMain, "LISTS", "RowHeight", false},
    {kMain, "BatchOrderGroupList", "GroupKeyActive", false},
    {kMain, "MultiAccount", "GroupKeyActive", false},
    {kMain, "INSTRUMENT", "productclass,UnderlyingInstrID,StrikePrice,OptionsType,undermul,DeliveMonth", false},
    {kMain, "INSTRUMENTMARGIN", "FixMargin,MinMargin", false},
    {kMain, "INSTRUMENTCOMMISSION", "StrickRateByMoney,StrickRateByVol", false},
    {kArbitrage, "ArOrder", "Hedge,Hedge1", false},
};

void ExpectColumns(const Upgraded& run, const TableColumns& table) {
    SCOPED_TRACE(std::string(table.file) + ": " + table.table);
    std::string query = std::string("select group_concat(name, ',') from pragma_table_info('") + table.table + "')";
    if (!table.created) {
        std::string names;
        std::istringstream columns(table.columns);
        for (std::string name; std::getline(columns, name, ',');) names += (names.empty() ? "'" : ",'") + name + "'";
        query += " where name in (" + names + ")";
    }
    const std::vector<TextRow> rows = QueryRows(run / table.file, query + ";", 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].value_or("NULL"), table.columns);
}

TEST(MainSteps31To90LayoutTest, RowsAndTablesAfterStep90) {
    for (const StoredRows& stored : kStoredRows) ExpectRows(AfterStep90(), stored);
    for (const TableColumns& table : kTableColumns) ExpectColumns(AfterStep90(), table);
}

// Each column that a step deletes by list and name and inserts again stands
// once in its list, at its new place, whether the sample had it or not.
struct ReplacedColumn {
    int list;
    const char* name;
    int idx;
};

const std::vector<ReplacedColumn> kReplacedColumns = {
    {101, "保证金:动态权益", 15}, {119, "持仓比例", 20}, {117, "委托类型", 18}, {117, "详细状态", 15},
    {117, "单腿量", 16},        {1000, "报单来源", 15}, {117, "成交价差", 21}, {119, "开户人", 21},
    {110, "追单", 14},          {119, "快捷键使用", 22}, {110, "投保", 15},    {109, "触发条件", 12},
    {1000, "成交均价", 16},
};

TEST(MainSteps31To90LayoutTest, ReplacedColumnsStandOnceAfterStep90) {
    for (const ReplacedColumn& column : kReplacedColumns) {
        SCOPED_TRACE(std::to_string(column.list) + " " + column.name);
        const std::string query = "select idx from listcolumns where listid=" + std::to_string(column.list) +
                                  " and name='" + column.name + "';";
        EXPECT_EQ(QueryRows(AfterStep90() / kMain, Gbk(query), 1), std::vector<TextRow>{{std::to_string(column.idx)}});
    }
}

TEST(MainSteps31To90LayoutTest, WhatLaterStepsLeaveAloneAfterAToolRun) {
    for (const ListLayout& layout : kListLayouts) {
        if (layout.later == Later::Change) continue;
        SCOPED_TRACE("list " + std::to_string(layout.list));
        Layout stored = Stored(AfterToolRun(), layout.list);
        if (layout.later == Later::AppendColumns) stored.resize(std::min(stored.size(), layout.columns.size()));
        EXPECT_EQ(stored, Expected(layout));
    }
    for (const StoredRows& stored : kStoredRows) {
        if (stored.later == Later::LeaveAlone) ExpectRows(AfterToolRun(), stored);
    }
    for (const TableColumns& table : kTableColumns) ExpectColumns(AfterToolRun(), table);
}

// From 69 the minute columns are only renamed: the sample's two keep their
// places and widths, and the two it lacks are not added.
TEST(MainSteps31To90LayoutTest, FromVersion69TheMinuteColumnsAreOnlyRenamed) {
    const char query[] =
        "select name, idx, width from listcolumns where listid=100 and idx between 29 and 32 order by idx;";
    EXPECT_EQ(Rows(AfterStep90From69(), kMain, query, 3), (TextRows{{"5分钟", "29", "60"}, {"15分钟", "30", "60"}}));
}

}  // namespace
