// Main chain steps 91 to 144: order-table columns, the combination and basket
// lists, default rows, and the rebuild of nine tables in step 143.
#include "chains/main/procedures.h"
#include "chains/main/steps.h"

namespace upgrade {

// Builds the ordered list of schema upgrade steps and returns it as data, each entry pairing a
// step number and a default report format with SQL text, ListColumns blocks or, for step 92, a
// function. Statements depend on their place: a LISTS row comes before its column rows, and a
// table is created before the inserts that fill it. Later steps also lean on earlier ones, since
// the rebuilds in step 143 select columns that steps such as 96, 131 and 142 add. Reported and
// .reportFormat override the step's format for a single statement or block.
std::vector<Step> MainStepsFrom91To144() {
    using namespace listcolumns;
    // Column indexes continue across steps, so a new column must take the next free one: list 121
    // gets 26 rows from firstIdx 0, indexes 0 to 25, then steps 108, 110 and 143 add 26, 27 and
    // 28. Likewise list 136 fills 0 to 21 in its first block, and the second starts at 22. In step
    // 143 the copies name no target columns, so values land by position; each SELECT must keep the
    // order and count of its CREATE TABLE. INSTRUMENTLIST gains its type column earlier in that
    // step because its copy reads it.
    return {
        {91, R4, {
            "create table SerTrigerDel(investor varchar(30),ordersysid varchar(50),tradingday varchar(10) )",
        }},
        {92, InsertOrderListColumns},
        {93, R1, {
            "insert into LISTCOLUMNS values(NULL,119,'资金可使用比例',3289650,6579300,'黑体',20,35,23,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,119,'资金当前使用比例',3289650,6579300,'黑体',20,35,24,1,0,400,0);",
        }},
        {94, R1, {
            "insert into LISTS values(121,13823727,13099747,'账户分组',0,116,603,401,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 121, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 35, IDX, X, 0, 400, 0}, .firstIdx = 0,
                        .rows = {{"展开", 1}, {"名称", 1}, {"选择", 1}, {"登陆状态", 1}, {"平盈", 1}, {"持盈", 1},
                                 {"手续费", 1}, {"冻结手续费", 1}, {"冻结保证金", 1}, {"动态权益", 1}, {"静态权益", 0},
                                 {"保证金", 1}, {"可用资金", 1}, {"上次质押金额", 0}, {"上次信用金额", 0},
                                 {"质押金额", 0}, {"入金金额", 0}, {"出金金额", 0}, {"交割保证金", 0}, {"信用额度", 0},
                                 {"可取资金", 0}, {"持仓比例", 0}, {"开户人", 1}, {"快捷键使用", 1},
                                 {"资金可使用比例", 1}, {"资金当前使用比例", 1}}},
        }},
        {95, R2, {
            "CREATE TABLE SuperPriceInfo(ID INTEGER PRIMARY KEY,ProductName varchar(31),BuySuperprice integer,SellSuperprice integer);",
        }},
        // "faloat" is sent as written: it is the type the client's schema stores,
        // and step 143 rebuilds INSTRUMENTMARGIN with it.
        {96, R1, {
            "alter table INSTRUMENTMARGIN add rate1 faloat default 1.0",
            "alter table INSTRUMENTMARGIN add rate2 faloat default 1.0",
        }},
        {97, R1, {
            "alter table lossprofitorder add status integer default 0;",
            "insert into listcolumns values(NULL,110,'报单状态',3289650,6579300,'黑体',20,100,16,1,0,0,0);",
        }},
        {98, R1, {
            "insert into LISTCOLUMNS values(NULL,110,'C/S',3289650,6579300,'黑体',20,35,17,1,0,400,0);",
        }},
        {99, R1, {
            "alter table TriggerOrder add contype integer default 0;",
            "alter table TriggerOrder add uptime integer default 0;",
            "alter table TriggerOrder add AddTimeCondition integer default 0;",
        }},
        {100, R1, {
            "insert into LISTCOLUMNS values(NULL,119,'选择',3289650,6579300,'黑体',20,35,25,1,0,400,0);",
        }},
        {101, R1, {
            "insert into lists values(133,13823727,13099747,'本地套利分组',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 133, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, X, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"展开", 56}, {"分组", 56}, {"合约1", 56}, {"合约2", 56}, {"买卖方向", 72},
                                 {"开平方向", 72}, {"委托状态", 72}, {"触发类型", 72}, {"触发条件", 72},
                                 {"委托价格", 72}, {"委托数量1", 72}, {"触发数量1", 72}, {"成交数量1", 72},
                                 {"委托数量2", 72}, {"触发数量2", 72}, {"成交数量2", 72}, {"委托时间", 72},
                                 {"账号", 72}, {"详细状态", 72}, {"单腿量", 72}, {"投保", 72}, {"投保2", 72},
                                 {"委托类型", 72}, {"成交价差", 72}, {"本地报单编号", 108}, {"最后更新时间", 108},
                                 {"报单数量模式", 108}}},
        }},
        {102, R2, {
            "insert into LISTCOLUMNS values(NULL,117,'展开',3289650,6579300,'Arial',20,46,27,1,0,0,0);",
        }},
        {103, R1, {
            Reported(R2, "CREATE TABLE GroupUnTradeOrderInfo(Investor varchar(31),OrderRef varchar(31),FrontID integer,SessionID integer,OrderSysID varchar(31),GroupName varchar(31),TradingDay integer);"),
            "alter table TriggerOrder add GroupName varchar(31) default '';",
            "alter table lossprofitorder add GroupName varchar(31) default '';",
        }},
        {104, R2, {
            "insert into LISTCOLUMNS values(NULL,109,'C/S',3289650,6579300,'黑体',20,35,13,1,0,400,0);",
        }},
        {105, R2, {
            "insert into LISTCOLUMNS values(NULL,117,'有效期',3289650,6579300,'Arial',20,46,28,1,0,0,0);",
        }},
        {106, R1, {
            "alter table ArbitrageInstrumentInfo add MainLeg integer default 0;",
            "insert into LISTCOLUMNS values(NULL,118,'主动腿',3289650,6579300,'黑体',20,100,12,1,0,400,0);",
        }},
        {107, R1, {
            ListColumns{.list = 129, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 100, IDX, 1, 0, 400, 0}, .firstIdx = 5,
                        .rows = {"开仓均价", "持仓均价", "逐笔盈亏", "逐日盈亏"}},
        }},
        {108, R1, {
            "insert into LISTCOLUMNS values(NULL,121,'逐笔平盈',3289650,6579300,'黑体',20,35,26,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,119,'逐笔平盈',3289650,6579300,'黑体',20,35,26,1,0,400,0);",
        }},
        {109, R1, {
            "insert into LISTCOLUMNS values(NULL,112,'逐笔平盈',3289650,13099747,'黑体',20,78,10,1,0,400,0);",
        }},
        {110, R1, {
            "insert into LISTCOLUMNS values(NULL,121,'权利金',3289650,6579300,'黑体',20,35,27,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,119,'权利金',3289650,6579300,'黑体',20,35,27,1,0,400,0);",
        }},
        {111, R1, {
            "insert into LISTCOLUMNS values(NULL,117,'主动腿平仓量',3289650,6579300,'黑体',20,108,29,1,0,400,0);",
        }},
        {112, R1, {
            "insert into LISTCOLUMNS values(NULL,119,'备注',3289650,6579300,'黑体',20,50,28,1,0,400,0);",
            "AlTER TABLE MultiAccount ADD Remark varchar(100) default '';",
        }},
        {113, R5, {
            Reported(R2, "CREATE TABLE BigUnilateralTime(ID INTEGER PRIMARY KEY,ExchangeID varchar(31),Day integer,Month integer)"),
            "insert into BigUnilateralTime values(0,'SHFE',5,0);",
            "insert into BigUnilateralTime values(1,'CFFEX',0,1);",
            "insert into TABLEUPDATETIME values(6,20190101,'');",
        }},
        {114, R1, {
            "insert into lists values(134,13823727,13099747,'分组成交合计',0,427,977,762,16777215,0,'Arial',-14,1,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 134, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 13099747, Text("黑体"), 20, X, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"分组", 36}, {"合约", 36}, {"买卖", 36}, {"开平", 36}, {"数量", 36}, {"投保", 36},
                                 {"手续费", 50}, {"成交均价", 66}}},
        }},
        {115, R1, {
            "AlTER TABLE PARKEDORDER ADD GroupName varchar(31) default '';",
        }},
        {116, R1, {
            "delete from listcolumns where listid=118 and name='策略';",
            "delete from listcolumns where listid=118 and name='主动腿';",
            "delete from listcolumns where listid=118 and name='比例';",
            "delete from listcolumns where listid=118 and name='公式';",
            ListColumns{.list = 118, .form = {.opening = "insert into listcolumns values(", .firstValue = "null"},
                        .values = {3289650, 13099747, Text("黑体"), 20, 66, IDX, 1, 0, 0, 0}, .firstIdx = 12,
                        .rows = {"策略", "主动腿", "比例", "公式"}},
            "create table arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument varchar(50),secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg integer,reorder integer,slip double,useslip integer);",
        }},
        {117, R1, {
            "delete from listcolumns where name='内外盘' and listid=119;",
            "insert into listcolumns values(null,119,'内外盘',3289650,13099747,'黑体',20,66,29,1,0,0,0);",
            "alter table MultiAccount add gltype integer default 0",
        }},
        {118, R1, {
            "delete from tableupdatetime where id=7;",
            "insert into tableupdatetime values(7,20200101,'')",
            "insert into LISTS VALUES(135,3812648,3483684,'组合报单',0,0,0,0,3812648,16762547,'微软雅黑',22,1,0,0,255,6723891,26367,16762547,3812648,'微软雅黑',18,0,24);",
            ListColumns{.list = 135, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 3289650, Text("Microsoft YaHei"), 10, 60, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"选中", "帐号", "行权价", "合约类别", "买卖", "开平", "价格类别", "价格", "数量", "持仓",
                                 "可平量", "隐波率", "Delta", "Gamma", "Theta", "Vega"}},
        }},
        // Step 120 stands before step 119 and runs first when both run; each
        // keeps its own gate, so start version 120 skips step 119.
        {120, R1, {
            "delete from tableupdatetime where id=8;",
            "insert into tableupdatetime values(8,20200101,'')",
        }},
        {119, R1, {
            Reported(R2, "CREATE TABLE InsertViewBtn(ID INTEGER PRIMARY KEY,BtnID integer,IsShow integer)"),
            "insert into InsertViewBtn values(1,1,0)",
            "insert into InsertViewBtn values(2,2,1)",
            "insert into InsertViewBtn values(3,3,1)",
            "insert into InsertViewBtn values(4,4,1)",
            "insert into InsertViewBtn values(5,5,0)",
            "insert into InsertViewBtn values(6,6,0)",
            "insert into InsertViewBtn values(7,7,0)",
            Reported(R2, "delete from panesconfig where name='过滤';"),
            Reported(R2, "delete from panesconfig where ID=22 and name='V1下单板';"),
            Reported(R2, "delete from panesconfig where ID=23 and name='V2下单板';"),
        }},
        {121, R1, {
            "alter table ArbitrageInstrumentInfo add cmbsource integer default 0",
        }},
        {122, R1, {
            "alter table ArbitrageInstrumentInfo add defaultinsert integer default 0",
            "insert into listcolumns values(null,118,'默认委托类型',3289650,13099747,'黑体',20,66,16,1,0,0,0);",
        }},
        {123, R1, {
            "insert into COOKIEDATA values(NULL,'0',4,'','');",
            "insert into COOKIEDATA values(NULL,'0',5,'','');",
            "insert into COOKIEDATA values(NULL,'0',6,'','');",
        }},
        {124, R2, {
            Reported(R1, "insert into LISTS VALUES(136,13823727,13099747,'账户管理',0,478,1920,1020,3286561,0,'微软雅黑',20,1,0,20,9868950,9868950,9868950,3286561,3286561,'微软雅黑',20,0,0);"),
            ListColumns{.list = 136, .form = {.opening = "insert into listcolumns values(", .blankAfterComma = true},
                        .values = {3289650, 6579300, Text("黑体"), 20, X, IDX, Y, 0, Z, 0}, .firstIdx = 0,
                        .rows = {{"账号", 94, 1, 400}, {"登陆状态", 62, 1, 400}, {"平盈", 34, 1, 400},
                                 {"持盈", 34, 1, 400}, {"手续费", 48, 1, 400}, {"冻结手续费", 76, 1, 400},
                                 {"冻结保证金", 76, 1, 400}, {"动态权益", 62, 1, 400}, {"静态权益", 76, 0, 400},
                                 {"保证金", 48, 1, 400}, {"可用资金", 62, 1, 400}, {"上次质押金额", 110, 0, 400},
                                 {"上次信用金额", 110, 0, 400}, {"质押金额", 76, 0, 400}, {"入金金额", 76, 0, 400},
                                 {"出金金额", 76, 0, 400}, {"交割保证金", 93, 0, 400}, {"信用额度", 76, 0, 400},
                                 {"可取资金", 76, 0, 400}, {"持仓比例", 76, 0, 0}, {"开户人", 48, 1, 0},
                                 Row{"快捷键使用", 96, 0, 0}.WrittenAs({.opening = "insert into LISTCOLUMNS values("})}},
            ListColumns{.list = 136, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, X, Text("黑体"), 20, Y, IDX, 1, 0, Z, 0}, .firstIdx = 22,
                        .rows = {{"资金可使用比例", 6579300, 104, 400}, {"资金当前使用比例", 6579300, 118, 400},
                                 {"逐笔平盈", 6579300, 62, 400}, {"权利金", 6579300, 48, 400}, {"备注", 6579300, 34, 400},
                                 Row{"内外盘", 13099747, 48, 0}.WrittenAs(
                                     {.opening = "insert into listcolumns values(", .firstValue = "null"})},
                        .reportFormat = R1},
        }},
        {125, R5, {
            "insert into BigUnilateralTime values(0,'INE',5,0);",
        }},
        {126, R1, {
            "insert into LISTS values(137,13823727,13099747,'策略面板',0,116,603,401,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            Reported(R5, "insert into PANESCONFIG values(30,'策略面板',1,0,0,'')"),
            ListColumns{.list = 137, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 61, IDX, 1, 0, 700, 0}, .firstIdx = 0,
                        .rows = {"账户", "指令编码", "有效期至", "指令名称", "指令类型", "所属策略", "衍生品类型",
                                 "机构名称", "已执行手数", "手数", "品种", "合约", "买卖", "开平", "单位", "成交价格",
                                 "成交价差", "币种", "部门", "下达人", "交易员", "下达时间", "备注"}},
        }},
        {127, R1, {
            "insert into LISTS values(138,13823727,13099747,'指令面板',0,116,603,401,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            Reported(R5, "insert into PANESCONFIG values(31,'指令面板',1,0,0,'')"),
            ListColumns{.list = 138, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 61, IDX, 1, 0, 700, 0}, .firstIdx = 0,
                        .rows = {"账户", "指令编码", "合约", "买卖", "开平", "投机/套保", "交易所", "指令价格", "指令数量",
                                 "指令金额", "指令状态", "指令执行状态", "委托成交状态", "执行数量", "成交均价",
                                 "成交金额", "交易员", "起始时间", "截止时间", "下达时间", "备注", "撤销人", "撤销日期",
                                 "撤销时间"}},
        }},
        // There is no step 128: the client's numbering goes from 127 to 129.
        {129, R3, {
            "update InsertViewBtn set IsShow=1 where ID=1;",
            "update InsertViewBtn set IsShow=1 where ID=6;",
        }},
        {130, R3, {
            "delete from listcolumns where listid=114;",
            ListColumns{.list = 114, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"C/S", "账号", "合约", "买卖", "开平", "数量", "触发条件", "委托价", "委托超价", "报单编号",
                                 "报单状态", "有效期", "有效时间", "追单", "投保"}},
        }},
        {131, R1, {
            "alter table INSTRUMENTMARGIN add FloatRatio double default 0.0",
        }},
        {132, R2, {
            "alter table parkedorder add IsSwapOrder varchar(31) default '0';",
            "alter table parkedorder add TimeCondition varchar(31) default '0';",
            "alter table parkedorder add VolumeCondition varchar(31) default '0';",
        }},
        {133, R1, {
            "delete from tableupdatetime where id=9;",
            "insert into tableupdatetime values(9,20200101,'')",
        }},
        {134, R2, {
            "delete from panesconfig where ID=28;",
            Reported(R1, "insert into PANESCONFIG values(2,'下单板',1,0,0,'118')"),
        }},
        {135, R2, {
            "ALTER TABLE QUICKINSERTORDER ADD InstrumentType INTEGER DEFAULT 0;",
        }},
        {136, R3, {
            "update InsertViewBtn set IsShow=0 where ID=6;",
        }},
        {137, R1, {
            "insert into listcolumns values(NULL,101,'合约名',3289650,6579300,'黑体',20,100,18,1,0,0,0);",
            "insert into listcolumns values(NULL,102,'合约名',3289650,6579300,'黑体',20,100,14,1,0,0,0);",
            "insert into listcolumns values(NULL,108,'合约名',3289650,6579300,'黑体',20,100,12,1,0,0,0);",
            "insert into listcolumns values(NULL,109,'合约名',3289650,6579300,'黑体',20,100,14,1,0,0,0);",
            "insert into listcolumns values(NULL,110,'合约名',3289650,6579300,'黑体',20,100,18,1,0,0,0);",
            "insert into listcolumns values(NULL,111,'合约名',3289650,6579300,'黑体',20,100,8,1,0,0,0);",
            "insert into listcolumns values(NULL,112,'合约名',3289650,6579300,'黑体',20,100,11,1,0,0,0);",
            "insert into listcolumns values(NULL,114,'合约名',3289650,6579300,'黑体',20,100,15,1,0,0,0);",
            "insert into listcolumns values(NULL,1000,'合约名',3289650,6579300,'黑体',20,100,17,1,0,0,0);",
        }},
        {138, R2, {
            "ALTER TABLE QUICKINSERTORDER ADD ClientType INTEGER DEFAULT 1;",
        }},
        {139, R1, {
            "create table InstrumentSelf(id integer primary key,instrument varchar(50),cycletype integer,mins integer);",
        }},
        {140, R1, {
            "create table SynchroAccount(id integer primary key,AccountID varchar(50),synchroType integer,preSynchroMuit double default '-1.0');",
        }},
        {141, R1, {
            "create table CounterAddress(ID integer primary key,BrokeID varchar(32),BrokeName varchar(32),TCPAddress varchar(401),MACode varchar(101),Code varchar(21),Name varchar(201),CounterType integer,Ver integer,OperationType integer,IsChoose integer);",
        }},
        {142, R2, {
            "ALTER TABLE PARKEDORDER ADD IsOpenSend INTEGER DEFAULT 1;",
        }},
        // Each rebuild moves the table aside, creates it again and copies its
        // rows; the tabs and doubled blanks are the client's stored schema text.
        {143, R1, {
            "create table MainTradeInstrument(exchange varchar(10),product varchar(50),instrument varchar(50))",
            "alter table INSTRUMENTLIST add type default 0;",
            "alter table arset add aboveslipmod integer default 0",
            "alter table arset add ensureaddtick integer default 0",
            "alter table arset add SendOrderType integer default 0",
            "alter table TradeContract add ordertype integer default 0",
            "alter table TradeContract add pricetype integer default 0",
            "alter table TradeContract add offset integer default 0",
            "alter table TradeContract add hedge integer default 49",
            "alter table TradeContract add tick integer default 0",
            "insert into InsertViewBtn values(8,8,0)",
            "insert into InsertViewBtn values(9,9,0)",
            "insert into LISTCOLUMNS values(NULL,101,'保证金:市值权益',3289650,6579300,'黑体',20,100,19,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,108,'逐笔平盈',3289650,6579300,'黑体',20,64,13,1,0,0,0);",
            "update listcolumns set ISVISIBLE = 0 where listid = 117 and name='主动腿平仓量';",
            "insert into LISTCOLUMNS values(NULL,119,'市值权益',3289650,6579300,'黑体',20,50,30,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,121,'市值权益',3289650,6579300,'黑体',20,50,28,1,0,400,0);",
            "ALTER TABLE ArbitrageInstrumentInfo RENAME TO _ArbitrageInstrumentInfo_old_20210222;",
            "CREATE TABLE ArbitrageInstrumentInfo ( CombInstrumentIdentify INTEGER  NOT NULL PRIMARY KEY, InstrumentID VARCHAR(128)  NULL,InstrumentName VARCHAR(128)  NULL, ExchangeID VARCHAR(9)  NULL, ProductID VARCHAR(31)  NULL, InstrumentType INTEGER  NULL,TradeContractCount INTEGER  NULL, QuoteContractCount INTEGER  NULL, PriceTick FLOAT  NULL, PriceFormat VARCHAR(8)  NULL,nVolumeMultiple INTEGER  NULL, IsDeleted INTEGER DEFAULT 0 NOT NULL, MainLeg integer default 0, cmbsource integer default 0, defaultinsert integer default 0);",
            "INSERT INTO ArbitrageInstrumentInfo SELECT CombInstrumentIdentify, InstrumentID,InstrumentName, ExchangeID, ProductID, InstrumentType,TradeContractCount, QuoteContractCount, PriceTick, PriceFormat,nVolumeMultiple, IsDeleted, MainLeg, cmbsource, defaultinsert FROM _ArbitrageInstrumentInfo_old_20210222;",
            "ALTER TABLE INSTRUMENT RENAME TO _INSTRUMENT_old_20210222;",
            "CREATE TABLE INSTRUMENT(ID INTEGER PRIMARY KEY,INSTRUMENTNAMEID NVARCHAR(128),INSTRUMENTNAME NVARCHAR(128),EXCHANGEID NVARCHAR(31),PRODUCTID NVARCHAR(31),MAXMARKETORDERVOLUME INTEGER,MINMARKETORDERVOLUME INTEGER,MAXLIMITORDERVOLUME INTEGER,MINLIMITORDERVOLUME INTEGER,VOLUMEMULTIPLE INTEGER,PRICETICK DOUBLE,OPENDATE INTEGER,ENDDATE INTEGER,STARTDELIVDATE INTEGER,ENDELIVEDATE INTEGER,LIFEPHASE INTEGER,ISTRADING INTEGER,LONGMARGINRATION DOUBLE,SHORTMARGINRATION DOUBLE, productclass integer default 49, UnderlyingInstrID varchar(40) default '', StrikePrice double default 0.0, OptionsType integer default 0, undermul double default 1.0, DeliveMonth integer default 0);",
            "INSERT INTO INSTRUMENT SELECT ID,INSTRUMENTNAMEID,INSTRUMENTNAME,EXCHANGEID,PRODUCTID,MAXMARKETORDERVOLUME,MINMARKETORDERVOLUME,MAXLIMITORDERVOLUME,MINLIMITORDERVOLUME,VOLUMEMULTIPLE,PRICETICK,OPENDATE,ENDDATE,STARTDELIVDATE,ENDELIVEDATE,LIFEPHASE,ISTRADING,LONGMARGINRATION,SHORTMARGINRATION, productclass, UnderlyingInstrID, StrikePrice, OptionsType, undermul,DeliveMonth FROM _INSTRUMENT_old_20210222;",
            "ALTER TABLE INSTRUMENTCOMMISSION RENAME TO _INSTRUMENTCOMMISSION_old_20210222;",
            "CREATE TABLE [INSTRUMENTCOMMISSION] ( \t\t\t[INSTRUMENTID] VARCHAR(128)  NULL, \t\t\t[BROKERID] NVARCHAR(11)  NULL,\t\t\t[INVESTORID] NVARCHAR(64)  NULL,\t\t\t[OPENRATIOBYMONEY] DOUBLE  NULL,\t\t\t[OPENRATIONBYVOLUME] DOUBLE  NULL,\t\t\t[CLOSERATIOBYVOLUME] DOUBLE  NULL,\t\t\t[CLOSERATIONBYMONEY] DOUBLE  NULL,\t\t\t[CLOSETODAYRATIOBYMONEY] DOUBLE  NULL,\t\t\t[CLOSETODAYRATIOBYVOLUME] DOUBLE  NULL,\t\t\t[UPDATETIME] INTEGER DEFAULT '0' NULL \t\t\t, StrickRateByMoney double default 0.0, StrickRateByVol double default 0.0);",
            "INSERT INTO INSTRUMENTCOMMISSION SELECT INSTRUMENTID, BROKERID,INVESTORID, OPENRATIOBYMONEY, OPENRATIONBYVOLUME, CLOSERATIOBYVOLUME,CLOSERATIONBYMONEY, CLOSETODAYRATIOBYMONEY,CLOSETODAYRATIOBYVOLUME,UPDATETIME,StrickRateByMoney,StrickRateByVol  FROM _INSTRUMENTCOMMISSION_old_20210222;",
            "ALTER TABLE INSTRUMENTLIST RENAME TO _INSTRUMENTLIST_old_20210222;",
            "CREATE TABLE INSTRUMENTLIST(ID INTEGER PRIMARY KEY,INSTRUMENTID NVARCHAR(128),GROUPID INTEGER, type default 0);",
            "INSERT INTO INSTRUMENTLIST SELECT ID, INSTRUMENTID,GROUPID, type FROM _INSTRUMENTLIST_old_20210222;",
            "ALTER TABLE INSTRUMENTMARGIN RENAME TO _INSTRUMENTMARGIN_old_20210222;",
            "CREATE TABLE [INSTRUMENTMARGIN] (\t\t\t[INSTRUMENTID] VARCHAR(128)  NULL,\t\t\t[BROKERID] NVARCHAR(11)  NULL,\t\t\t[INVESTORID] NVARCHAR(64)  NULL,\t\t\t[HEDGEFLAG] VARCHAR(5)  NULL,\t\t\t[LONGMARGINRATIOBYVOLUME] DOUBLE  NULL,\t\t\t[LONGMARGINRATIONBYMONEY] DOUBLE  NULL,\t\t\t[SHORTMARGINRATIOBYVOLUME] DOUBLE  NULL,\t\t\t[SHORTMARGINRATIONBYMONEY] DOUBLE  NULL,\t\t\t[UPDATETIME] INTEGER DEFAULT 0 NULL,\t\t\t[LongMarginRatioByMoneyAtNoon] DOUBLE  NULL,\t\t\t[LongMarginRatioByVolumeAtNoon] DOUBLE  NULL,\t\t\t[ShortMarginRatioByMoneyAtNoon] DOUBLE  NULL,\t\t\t[ShortMarginRatioByVolumeAtNoon] DOUBLE  NULL,\t\t\t[LongMarginRatioByMoneyAtNight] DOUBLE  NULL,\t\t\t[LongMarginRatioByVolumeAtNight] DOUBLE  NULL,\t\t\t[ShortMarginRatioByMoneyAtNight] DOUBLE  NULL,\t\t\t[ShortMarginRatioByVolumeAtNight] DOUBLE  NULL\t\t\t, FixMargin double default 0.0, MinMargin double default 0.0, rate1 faloat default 1.0, rate2 faloat default 1.0, FloatRatio double default 0.0);",
            "INSERT INTO INSTRUMENTMARGIN SELECT INSTRUMENTID, BROKERID,INVESTORID, HEDGEFLAG,LONGMARGINRATIOBYVOLUME,LONGMARGINRATIONBYMONEY,SHORTMARGINRATIOBYVOLUME,SHORTMARGINRATIONBYMONEY,UPDATETIME,LongMarginRatioByMoneyAtNoon,LongMarginRatioByVolumeAtNoon,\t\t\t\tShortMarginRatioByMoneyAtNoon,ShortMarginRatioByVolumeAtNoon,LongMarginRatioByMoneyAtNight,LongMarginRatioByVolumeAtNight,ShortMarginRatioByMoneyAtNight,ShortMarginRatioByVolumeAtNight,FixMargin,MinMargin,rate1,rate2,FloatRatio\tFROM _INSTRUMENTMARGIN_old_20210222;",
            "ALTER TABLE INSTRUMENTPRORITY RENAME TO _INSTRUMENTPRORITY_old_20210222;",
            "CREATE TABLE INSTRUMENTPRORITY(IDX INTEGER PRIMARY KEY,INSTRUMENTID VARCHAR(128),PRODUCTID VARCHAR(32));",
            "INSERT INTO INSTRUMENTPRORITY SELECT IDX, INSTRUMENTID,PRODUCTID FROM _INSTRUMENTPRORITY_old_20210222;",
            "ALTER TABLE PARKEDORDER RENAME TO _PARKEDORDER_old_20210222;",
            "CREATE TABLE [PARKEDORDER] (\t\t\t[IDX] INTEGER  PRIMARY KEY NULL,\t\t\t[BROKERID] VARCHAR(11)  NULL,\t\t\t[INVESTORID] VARCHAR(64)  NULL,\t\t\t[INSTRUMENTID] VARCHAR(128)  NULL,\t\t\t[DIRECTION] INTEGER  NULL,\t\t\t[VOLUME] INTEGER  NULL,\t\t\t[PRICE] FLOAT  NULL,\t\t\t[OFFSETFLAG] INTEGER  NULL,\t\t\t[HEDGEFLAG] INTEGER  NULL,\t\t\t[EXCHANGEID] VARCHAR(10)  NULL,\t\t\t[SELECTEDSTATUS] INTEGER  NULL,\t\t\t[DELETEFLAG] INTEGER  NULL\t\t\t, ParkedTriggerType integer default 0, GroupName varchar(31) default '', IsSwapOrder varchar(31) default '0', TimeCondition varchar(31) default '0', VolumeCondition varchar(31) default '0',IsOpenSend integer default 1);",
            "INSERT INTO PARKEDORDER SELECT IDX, BROKERID,INVESTORID,INSTRUMENTID,DIRECTION,VOLUME,PRICE,OFFSETFLAG,HEDGEFLAG,EXCHANGEID,SELECTEDSTATUS,DELETEFLAG,ParkedTriggerType,GroupName,IsSwapOrder,TimeCondition,VolumeCondition,IsOpenSend FROM _PARKEDORDER_old_20210222;",
            "ALTER TABLE TriggerOrder RENAME TO _TriggerOrder_old_20210222;",
            "CREATE TABLE TriggerOrder(ID INTEGER PRIMARY KEY,status INTEGER,ValidDate INTEGER,INSTRUMENTNAMEID NVARCHAR(128),DIRECTION INTEGER,OpenFlag INTEGER, TriggerPriceTYPE INTEGER,Compare integer, TriggerPrice double, ExecPriceType integer,addtick integer, execprice double, VOLUME INTEGER, accountid varchar(64) default '', strValidDate varchar(50), Ensure integer default 0, TriggerOrderType default -1, strValTime varchar(20) default '-', hedge integer default 49, contype integer default 0, uptime integer default 0, AddTimeCondition integer default 0, GroupName varchar(31) default '');",
            "INSERT INTO TriggerOrder SELECT ID, status,ValidDate,INSTRUMENTNAMEID,DIRECTION,OpenFlag,TriggerPriceTYPE,Compare,TriggerPrice,ExecPriceType,addtick,execprice,VOLUME,accountid,strValidDate,Ensure,TriggerOrderType,strValTime,hedge,contype,uptime,AddTimeCondition,GroupName FROM _TriggerOrder_old_20210222;",
            "ALTER TABLE lossprofitorder RENAME TO _lossprofitorder_old_20210222;",
            "CREATE TABLE lossprofitorder(id integer primary key,type integer,validdate integer,instrumentnameid nvarchar(128),direction integer,positiontype integer,volume integer,triggerprice double,orderprice double,exchangeid nvarchar(31),tradeid nvarchar(22),pricetype integer,pricetick integer,accountid varchar(64), dynamicstartprice double, prelastprice double, innerprice double, strValidDate varchar(50) default '-', strValTime varchar(20) default '-', ensure integer default 0, hedge integer default 49, breakprice double default 0.0, status integer default 0, GroupName varchar(31) default '');",
            "INSERT INTO lossprofitorder SELECT id, type,validdate,instrumentnameid,direction,positiontype,volume,triggerprice,orderprice,exchangeid,tradeid,pricetype,pricetick,accountid,dynamicstartprice,prelastprice,innerprice,strValidDate, strValTime, ensure, hedge, breakprice, status , GroupName FROM _lossprofitorder_old_20210222;",
        }},
        {144, R1, {
            "insert into LISTS values(139,13823727,13099747,'篮子行情',0,116,603,401,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 139, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"策略名称", "最新价值", "均价", "买一价值", "买量", "卖一价值", "卖量", "差值", "偏离值(%)",
                                 "公式"},
                        .reportFormat = R3},
            "insert into lists values(140,13823727,13099747,'篮子下单信息',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 140, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 72, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"本地报单编号", "买卖方向", "开平方向", "委托状态", "触发类型", "触发条件", "委托价值",
                                 "实际成交价值", "委托数量", "触发数量", "成交数量", "投保", "委托份数", "触发份数",
                                 "成交份数"}},
            "insert into lists values(141,13823727,13099747,'篮子下单信息分组',0,458,0,456,16777215,0,'Arial',-14,1,0,400,9868950,9868950,9868950,0,16777215,'Arial',0,0,0);",
            ListColumns{.list = 141, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 72, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"分组名", "本地报单编号", "买卖方向", "开平方向", "委托状态", "触发类型", "触发条件",
                                 "委托价值", "实际成交价值", "委托数量", "触发数量", "成交数量", "投保", "委托份数",
                                 "触发份数", "成交份数"}},
        }},
    };
}

}  // namespace upgrade
