// Main chain steps 31 to 90: order-table columns, the first new lists and
// their columns, panes and default settings.
#include "chains/common/sql_text.h"
#include "chains/main/steps.h"

namespace upgrade {

using namespace upgrade::listcolumns;

// Each call builds the table anew, and the caller keeps its own copy. A bare string becomes a
// statement for the chain's own database in its step's format; `OnArbitrage` and `Reported` mark
// the exceptions. Many steps delete a column by list and name before inserting it, so a database
// that already has the column does not end up with it twice. Where the item's value list holds
// IDX, positions count up from `firstIdx`: in step 81 the lists 123 and 124 get 0 to 9 from the
// first run, 10 to 14 from the second, and 15 and 16 from single inserts.
std::vector<Step> MainStepsFrom31To90() {
    // Steps build on earlier ones, so their order and the exact names matter. Step 69 renames the
    // columns "5" to "60" that step 68 inserts, and step 55 looks for "执行价格" in list 114 as step
    // 42 wrote it. List 114 shows how positions grow: step 42 empties it and fills 0 to 10, step
    // 49 adds 11, step 51 adds 12 to 14 and step 78 adds 15. Step 80 then moves all of them up to
    // 1 to 16 before it inserts "C/S" at 0; with the insert first, the new column would be moved
    // as well.
    return {
        {31, R2, {
            "ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;",
            "ALTER TABLE QUICKINSERTORDER ADD AccountId VARCHAR(32) DEFAULT \"\";",
        }},
        {32, R2, {
            "insert into LISTCOLUMNS values(NULL,102,'投保',3289650,13099747,'黑体',20,46,13,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,117,'投保',3289650,6579300,'Arial',20,46,16,1,0,0,0);",
            OnArbitrage("ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"),
        }},
        {33, R2, {
            OnArbitrage("ALTER TABLE ArOrder ADD Hedge1 VARCHAR(10) Default '1';"),
            "insert into LISTCOLUMNS values(NULL,117,'投保2',3289650,6579300,'Arial',20,46,17,1,0,0,0);",
        }},
        {34, R2, {
            "delete from Listcolumns where listid = 101 and name = '投保';",
            "insert into LISTCOLUMNS values(NULL,101,'投机',3289650,6579300,'Arial',20,46,13,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,101,'套保',3289650,6579300,'Arial',20,46,14,1,0,0,0);",
        }},
        {35, R2, {
            "insert into listcolumns values(NULL,109,'开盘自动发送',3289650,13099747,'黑体',20,100,10,1,0,0,0);",
        }},
        {36, R6, {
            "insert into systemconfigs values(50,1,'改单提示')",
        }},
        {37, R6, {
            "update listcolumns set name='账号' where name='资金账号';",
        }},
        {38, R2, {
            "delete from listcolumns where listid=101 and name='保证金:动态权益';",
            "insert into listcolumns values(NULL, 101, '保证金:动态权益', 3289650, 6579300, '黑体', 20, 70, 15, 1, 0, 0, 0);",
        }},
        {39, R2, {
            "insert into configitems values(12, '下单版设置');",
        }},
        {40, R2, {
            // Step 32 adds the same column; this adds it where step 32 did not run and is refused where it did.
            OnArbitrage("ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"),
        }},
        {41, R2, {
            "delete from listcolumns where listid=119 and name='持仓比例';",
            "insert into listcolumns values(NULL, 119, '持仓比例', 3289650, 6579300, '黑体', 20, 70, 20, 1, 0, 0, 0);",
        }},
        {42, R3, {
            "delete from listcolumns where listid=114;",
            ListColumns{.list = 114, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"账号", "合约", "买卖", "开平", "数量", "触发条件", "执行价格", "超价", "报单编号",
                                 "报单状态", "有效期"}},
        }},
        {43, R3, {
            // The stored text has two blanks after "from".
            "delete from  listcolumns where listid=117 and name='委托类型';",
            "insert into listcolumns values(NULL,117,'委托类型',3289650,6579300,'Arial',20,44,18,1,0,400,0);",
        }},
        {44, R3, {
            "update listcolumns set idx=0 where listid=101 and name='合约';",
            "update listcolumns set idx=1 where listid=101 and name='总持仓';",
            "update listcolumns set idx=2 where listid=101 and name='昨仓';",
            "update listcolumns set idx=3 where listid=101 and name='买卖';",
            "update listcolumns set idx=4 where listid=101 and name='可平量';",
            "update listcolumns set idx=5 where listid=101 and name='今仓';",
            "update listcolumns set idx=6 where listid=101 and name='持仓盈亏';",
            "update listcolumns set idx=7 where listid=101 and name='持仓均价';",
            "update listcolumns set idx=8 where listid=101 and name='占用保证金';",
            "update listcolumns set idx=9 where listid=101 and name='交易所';",
            "update listcolumns set idx=10 where listid=101 and name='开仓均价';",
            "update listcolumns set idx=11 where listid=101 and name='逐笔盈亏';",
            "update listcolumns set idx=12 where listid=101 and name='账号';",
            "update listcolumns set idx=13 where listid=101 and name='投机';",
            "update listcolumns set idx=14 where listid=101 and name='套保';",
            "update listcolumns set idx=15 where listid=101 and name='保证金:动态权益';",
        }},
        {45, R2, {
            "delete from listcolumns where listid=117 and name='详细状态';",
            "insert into listcolumns values(NULL,117,'详细状态',3289650,6579300,'Arial',20,96,15,1,0,400,0);",
        }},
        {46, R2, {
            "delete from listcolumns where listid=117 and name='单腿量';",
            "insert into listcolumns values(NULL,117,'单腿量',3289650,6579300,'Arial',20,96,16,1,0,400,0);",
        }},
        {47, R2, {
            "delete from systemconfigs where id=59;",
            "insert into systemconfigs values(59,0,'');",
        }},
        {48, R2, {
            "alter table LOSSPROFITORDER add strValidDate varchar(50) default '-';",
            "alter table LOSSPROFITORDER add strValTime varchar(20) default '-';",
            "alter table LOSSPROFITORDER add ensure integer default 0;",
            "insert into listcolumns values(NULL,110,'有效时间',3289650,6579300,'Arial',20,36,13,1,0,0,0);",
        }},
        {49, R2, {
            "insert into listcolumns values(NULL,114,'有效时间',3289650,6579300,'Arial',20,96,11,1,0,400,0);",
        }},
        {50, R2, {
            "ALTER TABLE TriggerOrder ADD strValidDate varchar(50)",
        }},
        {51, R2, {
            "ALTER TABLE TriggerOrder ADD Ensure integer default 0",
            "insert into listcolumns values(NULL,114,'追单',3289650,6579300,'黑体',20,64,12,1,1,1,0);",
            "CREATE TABLE trigerrisk(accountid varchar(30) default '',ordersysid varchar(50),orderref varchar(20),frontid integer,sessionid integer,losstick double,profittick double,losspricetype integer,profitpricetype integer,lossprice double,profitprice double,trigerid integer,tradingday integer,vol integer,riskpricetype integer)",
            "insert into listcolumns values(NULL,114,'止盈',3289650,6579300,'黑体',20,64,13,1,1,1,0);",
            "insert into listcolumns values(NULL,114,'止损',3289650,6579300,'黑体',20,64,14,1,1,1,0);",
        }},
        {52, R4, {
            "alter table TriggerOrder add TriggerOrderType default -1;",
        }},
        {53, R4, {
            "alter table TriggerOrder add strValTime varchar(20) default '-';",
        }},
        {54, R4, {
            "delete from listcolumns where listid=1000 and name='报单来源';",
            "insert into listcolumns values(NULL,1000,'报单来源',3289650,6579300,'黑体',20,50,15,1,0,0,0);",
            "create table OrderSource(AccountID varchar(50),ordersysid varchar(50),TradingDay int,OrderSource default -1)",
        }},
        {55, R4, {
            "update listcolumns set name='委托价' where name='执行价格' and listid=110;",
            "update listcolumns set name='委托超价' where name='执行超价' and listid=110;",
            "update listcolumns set name='委托价' where name='执行价格' and listid=114;",
            "update listcolumns set name='委托超价' where name='超价' and listid=114;",
        }},
        {56, R4, {
            "delete from FOCUSROWSTYLE where ID=118;",
            "insert into FOCUSROWSTYLE values(118, 2, 16360713);",
        }},
        {57, R4, {
            "delete from listcolumns where name='成交价差' and listid=117;",
            "insert into listcolumns values(NULL,117,'成交价差',3289650,6579300,'黑体',20,64,21,1,0,0,0);",
        }},
        {58, R4, {
            "alter table LISTS add RowHeight integer default 0;",
        }},
        {59, R4, {
            Reported(R2, "insert into lists values(120, 13823727, 13099747, '持仓统计', 0, 260, 1366, 440, 16777215, 0, 'Arial', -21, 1, 0, 400, 9868950, 9868950, 9868950, 0, 0, 'Arial', 0, 0, 0);"),
            ListColumns{.list = 120, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, X, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"合约", 100}, {"方向", 64}, {"数量", 64}}},
        }},
        {60, R2, {
            "delete from listcolumns where listid=119 and name='开户人';",
            "insert into listcolumns values(NULL, 119, '开户人', 3289650, 6579300, '黑体', 20, 70, 21, 1, 0, 0, 0);",
        }},
        {61, R2, {
            "delete from configitems where ID=13 and name='V2下单板设置';",
            Reported(R7, Compose("insert into configitems values(%d,'%s')", 13, "V2下单板设置")),
            "delete from panesconfig where ID=22 and name='V1下单板';",
            "insert into panesconfig values(22,'V1下单板',0,0,0,' ');",
            "delete from panesconfig where ID=23 and name='V2下单板';",
            "insert into panesconfig values(23,'V2下单板',0,0,0,' ');",
        }},
        {62, R2, {
            "update LISTS set weight = 400 where ID = 101 and name = '持仓';",
        }},
        {63, R4, {
            "create table instrumentKey(key INTEGER PRIMARY KEY,instrument varchar(100));",
        }},
        {64, R4, {
            "insert into COOKIEDATA values(NULL,'1',3,'','')",
        }},
        {65, R4, {
            "CREATE TABLE TriggeredLossProfitOrder(AccountID varchar(20),TradingDay integer,TradingDate varchar(20),Message varchar(512));",
        }},
        {66, R2, {
            "delete from listcolumns where listid=110 and name='追单';",
            "insert into listcolumns values(NULL, 110, '追单', 3289650, 6579300, '黑体', 20, 70, 14, 1, 0, 0, 0);",
        }},
        {67, R2, {
            "update LISTS set NAME = '条件单' where ID = 114;",
            "update PANESCONFIG set NAME = '条件单' where ID = 14;",
        }},
        {68, R2, {
            "delete from listcolumns where listid=100 and name='5';",
            "delete from listcolumns where listid=100 and name='15';",
            "delete from listcolumns where listid=100 and name='30';",
            "delete from listcolumns where listid=100 and name='60';",
            ListColumns{.list = 100, .form = {.opening = "insert into listcolumns values(", .blankAfterComma = true},
                        .values = {3289650, 6579300, Text("黑体"), 20, 100, IDX, 1, 0, 0, 0}, .firstIdx = 29,
                        .rows = {"5", "15", "30", "60"}},
        }},
        {69, R2, {
            "update listcolumns set NAME = '5分钟' where listid = 100 and name = '5';",
            "update listcolumns set NAME = '15分钟' where listid = 100 and name = '15';",
            "update listcolumns set NAME = '30分钟' where listid = 100 and name = '30';",
            "update listcolumns set NAME = '60分钟' where listid = 100 and name = '60';",
        }},
        {70, R2, {
            "delete from listcolumns where listid=119 and name='快捷键使用';",
            "insert into LISTCOLUMNS values(NULL,119,'快捷键使用',3289650,6579300,'黑体',20,96,22,0,0,0,0);",
            "alter table BatchOrderGroupList add GroupKeyActive integer default 0;",
            "alter table MultiAccount add GroupKeyActive integer default 0;",
        }},
        {71, R2, {
            "alter table LOSSPROFITORDER add hedge integer default 49;",
        }},
        {72, R2, {
            "delete from listcolumns where listid=110 and name='投保';",
            "insert into LISTCOLUMNS values(NULL,110,'投保',3289650,6579300,'黑体',20,96,15,0,0,0,0);",
        }},
        {73, R2, {
            "delete from listcolumns where listid=109 and name='触发条件';",
            "insert into LISTCOLUMNS values(NULL,109,'触发条件',3289650,6579300,'黑体',20,96,12,0,0,0,0);",
            "alter table parkedorder add ParkedTriggerType integer default 0;",
        }},
        {74, R2, {
            "alter table LOSSPROFITORDER add breakprice double default 0.0;",
            "alter table LOSSPROFITCONFIG add breakprice double default 0.0;",
        }},
        {75, R5, {
            Reported(R2, "insert into lists values(122, 13823727, 13099747, '组合持仓', 0, 260, 1366, 440, 16777215, 0, 'Arial', -21, 1, 0, 400, 9868950, 9868950, 9868950, 0, 0, 'Arial', 0, 0, 0);"),
            ListColumns{.list = 122, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, X, IDX, 1, 1, 700, 0}, .firstIdx = 0,
                        .rows = {{"账户", 100}, {"合约", 200}, {"买卖", 100}, {"数量", 100}, {"价格", 100},
                                 {"浮盈", 100}}},
        }},
        {76, R1, {
            "insert into LISTCOLUMNS values(NULL,117,'本地报单编号',3289650,6579300,'黑体',20,108,22,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,117,'最后更新时间',3289650,6579300,'黑体',20,108,23,1,0,400,0);",
        }},
        {77, R1, {
            "delete from listcolumns where listid=1000 and name='成交均价';",
            "insert into listcolumns values(NULL,1000,'成交均价',3289650,6579300,'黑体',20,100,16,1,0,0,0);",
        }},
        {78, R1, {
            "alter table TriggerOrder add hedge integer default 49;",
            Reported(R2, "insert into LISTCOLUMNS values(NULL,114,'投保',3289650,13099747,'黑体',20,46,15,1,0,0,0);"),
        }},
        {79, R1, {
            "insert into listcolumns values(NULL,101,'市值',3289650,6579300,'黑体',20,100,16,1,0,0,0);",
        }},
        {80, R6, {
            "update listcolumns SET IDX = IDX+1 where listid = 114",
            "insert into listcolumns values(null,114,'C/S',3289650,6579300,'黑体',20,100,0,1,0,0,0)",
        }},
        {81, R1, {
            "insert into LISTS values(123,13823727,13099747,'买权',0,116,603,401,-16777216,65535,'Arial',-16,1,0,700,255,6723891,26367,32896,16777215,'Arial',0,0,0);",
            "insert into LISTS values(124,13823727,13099747,'卖权',0,116,603,401,-16777216,65535,'Arial',-16,1,0,700,255,6723891,26367,32896,16777215,'Arial',0,0,0);",
            ListColumns{.list = 123, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 61, IDX, 1, 1, 700, 0}, .firstIdx = 0,
                        .rows = {"最低价", "最高价", "涨跌幅", "理论价", "涨跌", "卖量", "卖价", "买量", "买价",
                                 "最新价"}},
            ListColumns{.list = 124, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 61, IDX, 1, 1, 700, 0}, .firstIdx = 0,
                        .rows = {"最低价", "最高价", "涨跌幅", "理论价", "涨跌", "卖量", "卖价", "买量", "买价",
                                 "最新价"}},
            ListColumns{.list = 123, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 100, IDX, X, 1, 700, 0}, .firstIdx = 10,
                        .rows = {{"成交量", 1}, {"持仓量", 0}, {"昨结算", 0}, {"开盘价", 0}, {"昨收盘", 0}},
                        .reportFormat = R5},
            ListColumns{.list = 124, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 100, IDX, X, 1, 700, 0}, .firstIdx = 10,
                        .rows = {{"成交量", 1}, {"持仓量", 0}, {"昨结算", 0}, {"开盘价", 0}, {"昨收盘", 0}},
                        .reportFormat = R5},
            Reported(R5, "insert into listcolumns values(NULL,123,'涨停价',3289650,6579300,'黑体',20,100,15,0,1,700,0);"),
            Reported(R5, "insert into listcolumns values(NULL,123,'跌停价',3289650,6579300,'黑体',20,100,16,0,1,700,0);"),
            Reported(R5, "insert into listcolumns values(NULL,124,'涨停价',3289650,6579300,'黑体',20,100,15,0,1,700,0);"),
            Reported(R5, "insert into listcolumns values(NULL,124,'跌停价',3289650,6579300,'黑体',20,100,16,0,1,700,0);"),
            Reported(R5, "insert into PANESCONFIG values(24,'期权行情',0,0,0,'')"),
            "alter table INSTRUMENT add productclass integer default 49;",
            "alter table INSTRUMENT add UnderlyingInstrID varchar(40) default '';",
            "alter table INSTRUMENT add StrikePrice double default 0.0;",
            "alter table INSTRUMENT add OptionsType integer default 0;",
            Reported(R5, "alter table INSTRUMENT add undermul double default 1.0"),
        }},
        {82, R1, {
            "alter table INSTRUMENTMARGIN add FixMargin double default 0.0;",
            "alter table INSTRUMENTMARGIN add MinMargin double default 0.0;",
            "alter table INSTRUMENTCOMMISSION add StrickRateByMoney double default 0.0;",
            "alter table INSTRUMENTCOMMISSION add StrickRateByVol double default 0.0;",
            "alter table INSTRUMENT add DeliveMonth integer default 0;",
        }},
        {83, R1, {
            "insert into PANESCONFIG values(25,'盈亏曲线',1,0,0,'')",
            "insert into PANESCONFIG values(26,'组合报单',1,0,0,'')",
            "insert into PANESCONFIG values(27,'DELTA参数',1,0,0,'')",
        }},
        {84, R1, {
            "insert into lists values(127,13823727,13099747,'delta',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 127, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 56, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"期货价格", "Delta", "Gamma", "Theta", "Vega"}},
        }},
        {85, R2, {
            "CREATE TABLE Optionpricingmodel(ID INTEGER PRIMARY KEY,Start integer,ModelName varchar(30),Riskfreeinterestrate float,Yearnumbertype integer,Years integer,Targetpricetype integer,Optionpricetype integer)",
            Reported(R5, "insert into Optionpricingmodel values(0,1,'Black-Scholes模型',5.0,0,365,0,0);"),
        }},
        {86, R1, {
            "insert into lists values(128,13823727,13099747,'未成交分组',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 128, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 56, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"组名", "合约", "买卖", "开平", "投保", "未成交量", "报单价格"}},
        }},
        {87, R1, {
            "insert into LISTCOLUMNS values(NULL,117,'报单数量模式',3289650,6579300,'黑体',20,108,24,1,0,400,0);",
        }},
        {88, R1, {
            "insert into lists values(129,13823727,13099747,'持仓分组',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 129, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 56, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"组名", "合约", "买卖", "投保", "数量"}},
        }},
        {89, R1, {
            "insert into LISTCOLUMNS values(NULL,101,'行权',3289650,6579300,'黑体',20,56,17,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,118,'最新价',3289650,6579300,'黑体',20,35,11,1,0,400,0);",
        }},
        {90, R4, {
            "create table TriggeredTriggerOrder(AccountID varchar(20),TradingDay integer,TradingDate varchar(20),Message varchar(512))",
        }},
    };
}

}  // namespace upgrade
