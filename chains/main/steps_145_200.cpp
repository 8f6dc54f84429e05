// Main chain steps 145 to 200: grouped orders, grid and algorithm lists,
// instruction approval, and the columns the combination table gained. Texts
// are the client's as stored, odd spacing and missing final ";" included.
#include "chains/main/procedures.h"
#include "chains/main/steps.h"

namespace upgrade {

using namespace upgrade::listcolumns;

// Builds the steps as one braced list and returns it by value, so nothing runs here. An entry
// pairs its number with either a procedure (145, 175 and 195) or an R value and a list of
// statements. The numbers rise by one without gaps, and later entries build on earlier ones: 200
// alters AlgorithmSetData, which 178 creates, and 197 adds columns to list 154, which 193 fills.
// The insert in 178 names no columns and gives twelve values for twelve columns, so it fits only
// while the column from 200 is not there yet.
std::vector<Step> MainStepsFrom145To200() {
    // Column positions carry on across steps, so a new column must take the next free number of
    // its list. In step 153 list 142 gets six rows from firstIdx 0, which are positions 0 to 5,
    // and step 160 therefore starts at firstIdx 6. List 154 gets twenty rows in step 193, 0 to 19,
    // and step 197 adds 20 and 21. Adding a row to an earlier block would shift the rows after it
    // and collide with these later numbers. Within steps 149 and 176 the order rename, create,
    // copy matters, because the new table reuses the old name.
    return {
        {145, CarryOverCombinationSettings},
        {146, R1, {
            "insert into listcolumns values(null,136,'市值权益',3289650,13099747,'黑体',20,50,28,1,0,0,0);",
        }},
        {147, R1, {
            "alter table ArbitrageInstrumentInfo add DeviationType integer default 1;",
        }},
        {148, R1, {
            "insert into LISTCOLUMNS values(NULL,140,'账户',3289650,6579300,'黑体',20,72,15,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,140,'策略名称',3289650,6579300,'黑体',20,72,16,1,0,0,0);",
        }},
        // The old tables are kept under their dated names.
        {149, R1, {
            "ALTER TABLE BatchOrderDefaultData RENAME TO _BatchOrderDefaultData_old_20210531;",
            "CREATE TABLE [BatchOrderDefaultData] (\t\t\t\t\t\t\t   [GeneralOrderEffective] INTEGER  NULL,\t\t\t\t\t\t\t   [GeneralOrderRate] DOUBLE  NULL,\t\t\t\t\t\t\t   [CommonOrderEffective] INTEGER  NULL,\t\t\t\t\t\t\t   [CommonOrderRate] DOUBLE  NULL);",
            "INSERT INTO BatchOrderDefaultData SELECT GeneralOrderEffective, GeneralOrderRate,CommonOrderEffective,CommonOrderRate FROM _BatchOrderDefaultData_old_20210531;",
            "ALTER TABLE BatchOrderGroupDetail RENAME TO _BatchOrderGroupDetail_old_20210531;",
            "CREATE TABLE [BatchOrderGroupDetail] (\t\t\t\t\t\t\t\t [GroupId] INTEGER  NULL,\t\t\t\t\t\t\t\t [BrokerId] VARCHAR(11)  NULL,\t\t\t\t\t\t\t\t [InvestorId] VARCHAR(64)  NULL,\t\t\t\t\t\t\t\t [GeneralOrderEffective] INTEGER  NULL,\t\t\t\t\t\t\t\t [GeneralOrderRate] DOUBLE  NULL,\t\t\t\t\t\t\t\t [CommonOrderEffective] INTEGER  NULL,\t\t\t\t\t\t\t\t [CommonOrderRate] DOUBLE  NULL,\t\t\t\t\t\t\t\t [SubIndex] INTEGER  NULL);",
            "INSERT INTO BatchOrderGroupDetail SELECT GroupId, BrokerId,InvestorId,GeneralOrderEffective,GeneralOrderRate,CommonOrderEffective,CommonOrderRate,SubIndex FROM _BatchOrderGroupDetail_old_20210531;",
        }},
        {150, R1, {
            "insert into LISTCOLUMNS values(NULL,117,'合约3',3289650,6579300,'黑体',20,72,30,1,0,0,0);",
            "insert into LISTCOLUMNS values(NULL,118,'第三腿',3289650,6579300,'黑体',20,72,17,1,0,0,0);",
        }},
        {151, R1, {
            "AlTER TABLE MultiAccount ADD AnOtherName varchar(128) default '';",
        }},
        // Each list's account alias column is deleted before it is inserted,
        // so that every list holds it once.
        {152, R4, {
            Reported(R2, "delete from listcolumns where listid=119 and name='账户别名';"),
            Reported(R2, "insert into listcolumns values(NULL, 119, '账户别名', 3289650, 6579300, '黑体', 20, 70, 31, 1, 0, 400, 0);"),
            Reported(R2, "delete from listcolumns where listid= 136 and name='账户别名';"),
            Reported(R2, "insert into listcolumns values(NULL, 136, '账户别名', 3289650, 6579300, '黑体', 20, 70, 29, 1, 0, 400, 0);"),
            "delete from listcolumns where listid=1000 and name='账户别名';",
            "insert into listcolumns values(NULL,1000,'账户别名',3289650,6579300,'黑体',20,70,18,1,0,400,0);",
            "delete from listcolumns where listid=101 and name='账户别名';",
            "insert into listcolumns values(NULL,101,'账户别名',3289650,6579300,'黑体',20,70,20,1,0,400,0);",
            "delete from listcolumns where listid=102 and name='账户别名';",
            "insert into listcolumns values(NULL,102,'账户别名',3289650,6579300,'黑体',20,70,15,1,0,400,0);",
            "delete from listcolumns where listid=110 and name='账户别名';",
            "insert into listcolumns values(NULL,110,'账户别名',3289650,6579300,'黑体',20,70,19,1,0,400,0);",
            "delete from listcolumns where listid=117 and name='账户别名';",
            "insert into listcolumns values(NULL,117,'账户别名',3289650,6579300,'黑体',20,70,31,1,0,400,0);",
            "delete from listcolumns where listid=112 and name='账户别名';",
            "insert into listcolumns values(NULL,112,'账户别名',3289650,6579300,'黑体',20,70,12,1,0,400,0);",
            "delete from listcolumns where listid=109 and name='账户别名';",
            "insert into listcolumns values(NULL,109,'账户别名',3289650,6579300,'黑体',20,70,15,1,0,400,0);",
            "delete from listcolumns where listid=108 and name='账户别名';",
            "insert into listcolumns values(NULL,108,'账户别名',3289650,6579300,'黑体',20,70,14,1,0,400,0);",
            "delete from listcolumns where listid=111 and name='账户别名';",
            "insert into listcolumns values(NULL,111,'账户别名',3289650,6579300,'黑体',20,70,9,1,0,400,0);",
            "delete from listcolumns where listid=114 and name='账户别名';",
            "insert into listcolumns values(NULL,114,'账户别名',3289650,6579300,'黑体',20,70,16,1,0,400,0);",
            "delete from listcolumns where listid=122 and name='账户别名';",
            "insert into listcolumns values(NULL,122,'账户别名',3289650,6579300,'黑体',20,70,6,1,0,400,0);",
            "delete from listcolumns where listid=137 and name='账户别名';",
            "insert into listcolumns values(NULL,137,'账户别名',3289650,6579300,'黑体',20,70,23,1,0,400,0);",
            "delete from listcolumns where listid=138 and name='账户别名';",
            "insert into listcolumns values(NULL,138,'账户别名',3289650,6579300,'黑体',20,70,24,1,0,400,0);",
            "delete from listcolumns where listid=140 and name='账户别名';",
            "insert into listcolumns values(NULL,140,'账户别名',3289650,6579300,'黑体',20,70,17,1,0,400,0);",
            Reported(R1, "insert into LISTCOLUMNS values(NULL,133,'合约3',3289650,6579300,'黑体',20,72,27,1,0,0,0);"),
        }},
        {153, R1, {
            "insert into lists values(142,13823727,13099747,'分组委托',0,427,977,762,16777215,0,'Arial',-14,1,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 142, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 13099747, Text("黑体"), 20, 36, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"分组", "合约", "买卖", "开平", "委托量", "投保"}},
        }},
        {154, R3, {
            Reported(R1, "insert into lists values(143,13823727,13099747,'分组条件单',0,427,977,762,16777215,0,'Arial',-14,1,0,400,255,65280,65535,0,16777215,'',0,0,0);"),
            ListColumns{.list = 143, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"分组", "C/S", "合约", "买卖", "开平", "数量", "投保", "触发条件", "委托价", "委托超价",
                                 "报单状态", "有效期", "有效时间", "追单"}},
        }},
        {155, R3, {
            Reported(R1, "insert into lists values(144,13823727,13099747,'分组预埋单',0,427,977,762,16777215,0,'Arial',-14,1,0,400,255,65280,65535,0,16777215,'',0,0,0);"),
            ListColumns{.list = 144, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"分组", "有效", "C/S", "合约", "方向", "开平", "投保", "价格", "数量", "发送状态",
                                 "开盘自动发送", "触发条件"}},
        }},
        {156, R3, {
            Reported(R1, "insert into lists values(145,13823727,13099747,'分组止盈止损单',0,427,977,762,16777215,0,'Arial',-14,1,0,400,255,65280,65535,0,16777215,'',0,0,0);"),
            ListColumns{.list = 145, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"分组", "报单类型", "C/S", "合约", "多空", "仓位类型", "投保", "触发价格", "数量", "委托价",
                                 "委托超价", "有效期", "有效时间", "追单", "报单状态"}},
        }},
        {157, R4, {
            "insert into listcolumns values(NULL,117,'策略名称',3289650,6579300,'黑体',20,70,32,1,0,400,0);",
            "insert into listcolumns values(NULL,133,'策略名称',3289650,6579300,'黑体',20,70,28,1,0,400,0);",
        }},
        {158, R4, {
            "create table SingleAccount(AccountID varchar(50),AnOtherName varchar(128))",
        }},
        {159, R1, {
            "alter table ArbitrageInstrumentInfo add StepLength double default 1.0;",
        }},
        {160, R1, {
            ListColumns{.list = 142, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 13099747, Text("黑体"), 20, 80, IDX, 1, 0, 0, 0}, .firstIdx = 6,
                        .rows = {"报单价格", "未成交量", "成交量", "报单状态"}},
        }},
        {161, R2, {
            "update LISTCOLUMNS set ISVISIBLE = 0 where LISTID = 119 and NAME = '选择'",
        }},
        {162, R4, {
            "create table SyncRelationship(id integer primary key,BenchmarkAccount varchar(50),SyncAccount varchar(512))",
        }},
        {163, R1, {
            "insert into LISTCOLUMNS values(NULL,128,'锁定',3289650,6579300,'黑体',20,34,7,1,0,0,0);",
        }},
        {164, R1, {
            ListColumns{.list = 135, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 3289650, Text("Microsoft YaHei"), 10, X, IDX, 1, 0, 0, 0}, .firstIdx = 16,
                        .rows = {{"最新价", 80}, {"买价", 60}, {"买量", 60}, {"卖价", 60}, {"卖量", 60}}},
        }},
        {165, R1, {
            "insert into LISTCOLUMNS VALUES(NULL,102,'报单状态',3289650,3289650,'Microsoft YaHei',20,80,16,0,0,0,0);",
        }},
        {166, R4, {
            "insert into listcolumns values(NULL,140,'下单时间',3289650,6579300,'黑体',20,72,18,1,0,400,0);",
            "insert into listcolumns values(NULL,140,'最后更新时间',3289650,6579300,'黑体',20,108,19,1,0,400,0);",
        }},
        {167, R4, {
            "insert into listcolumns values(NULL, 136, '保证金:市值权益', 3289650, 6579300, '黑体', 20, 94, 30, 0, 0, 400, 0);",
            "insert into listcolumns values(NULL, 119, '保证金:市值权益', 3289650, 6579300, '黑体', 20, 94, 32, 0, 0, 400, 0);",
            "insert into listcolumns values(NULL,1000,'交易日',3289650,6579300,'黑体',20,50,19,0,0,400,0);",
            "insert into listcolumns values(NULL,108,'交易日',3289650,6579300,'黑体',20,50,15,0,0,400,0);",
            "insert into listcolumns values(NULL,121,'保证金:市值权益',3289650,6579300,'黑体',20,50,29,0,0,400,0);",
            "insert into listcolumns values(NULL,100,'保证金率',3289650,6579300,'黑体',20,50,33,0,0,400,0);",
            "insert into listcolumns values(NULL,100,'手续费率',3289650,6579300,'黑体',20,50,34,0,0,400,0);",
        }},
        {168, R1, {
            "alter table ArbitrageInstrumentInfo add CloseType integer default 0;",
            "alter table ArbitrageInstrumentInfo add MarketNumRatio double default 0.5;",
        }},
        {169, R3, {
            Reported(R1, "insert into lists values(146,13823727,13099747,'网格策略',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);"),
            ListColumns{.list = 146, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, X, 1, 1, 0}, .firstIdx = 0,
                        .rows = {{"网格策略编号", 1}, {"网格开关", 1}, {"策略名称", 1}, {"合约", 1}, {"合约名", 1},
                                 {"账户", 1}, {"账户别名", 1}, {"交易所", 0}, {"开平", 1}, {"投保", 1},
                                 {"多单参数", 1}, {"空单参数", 1}, {"循环次数", 1}, {"触发类型", 1}, {"止损参数", 1},
                                 {"详细状态", 1}}},
        }},
        {170, R2, {
            "insert into panesconfig values(34,'网格策略',0,0,0,' ');",
        }},
        {171, R2, {
            "alter table parkedorder add Status integer default 0;",
            "alter table parkedorder add FrontID integer default 0;",
            "alter table parkedorder add SessionID integer default 0;",
            Reported(R1, "alter table TriggerOrder add FrontID integer default 0;"),
            Reported(R1, "alter table TriggerOrder add SessionID integer default 0;"),
            "alter table LOSSPROFITORDER add FrontID integer default 0;",
            "alter table LOSSPROFITORDER add SessionID integer default 0;",
        }},
        {172, R1, {
            "insert into lists values(147,13823727,13099747,'网格下单信息',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 147, .form = {.opening = "insert into listcolumns values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 64, IDX, 1, 1, 1, 0}, .firstIdx = 0,
                        .rows = {"明细", "网格策略编号", "策略名称", "账户", "账户别名", "合约", "合约名", "下单开平", "投保",
                                 "运行状态", "委托价格", "下单数量", "循环次数", "成交数量", "总手续费", "总策略盈亏",
                                 "委托时间", "详细状态", "网格策略开平", "多单参数", "空单参数", "触发类型", "止损参数"}},
        }},
        {173, R2, {
            "insert into panesconfig values(35,'网格下单信息',0,0,0,' ');",
        }},
        {174, R4, {
            "insert into listcolumns values(NULL,109,'操作类型',3289650,6579300,'黑体',20,70,16,1,0,400,0);",
            "insert into listcolumns values(NULL,109,'报单编号',3289650,6579300,'黑体',20,70,17,1,0,400,0);",
            Reported(R3, "insert into listcolumns values(NULL,144,'操作类型',3289650,6579300,'黑体',20,64,12,1,1,1,0);"),
            Reported(R3, "insert into listcolumns values(NULL,144,'报单编号',3289650,6579300,'黑体',20,64,13,1,1,1,0);"),
            Reported(R2, "AlTER TABLE PARKEDORDER ADD IsCancelOrder integer default 0;"),
            Reported(R1, "AlTER TABLE PARKEDORDER ADD OrderSysID varchar(31) default '';"),
            Reported(R1, "AlTER TABLE PARKEDORDER ADD tradingday integer default 0;"),
        }},
        {175, RebuildCombinationList},
        // The old table is kept under its dated name.
        {176, R1, {
            "ALTER TABLE INSTRUMENTGROUP RENAME TO _INSTRUMENTGROUP_old_20220221;",
            "CREATE TABLE INSTRUMENTGROUP(ID INTEGER PRIMARY KEY,GROUPNAME NVARCHAR(256),KEYCODE INTEGER);",
            "INSERT INTO INSTRUMENTGROUP SELECT ID, GROUPNAME,KEYCODE FROM _INSTRUMENTGROUP_old_20220221;",
        }},
        {177, R2, {
            "ALTER TABLE TriggerOrder ADD nSwapOrder integer default 0",
            "insert into LISTCOLUMNS values(NULL,122,'逐笔盈亏',3289650,13099747,'黑体',20,100,7,1,0,700,0);",
        }},
        {178, R1, {
            "CREATE TABLE AlgorithmSetData(TwOrUw INTEGER,UpNum INTEGER,DownNum INTEGER,TWAPtype INTEGER,TimeLength INTEGER,TimeInterval INTEGER,OrderNum INTEGER,MarketAddNum INTEGER,VWAPOrderNum INTEGER,VWAPEnsureTick INTEGER,VWAPEnsureNum INTEGER,CanCleAfterTimeOver INTEGER);",
            "insert into AlgorithmSetData values(0,1,1,0,1,1,1,1,1,1,20,1);",
            "insert into lists values(151,13823727,13099747,'算法列表',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 151, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 6579300, Text("黑体"), 10, X, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"运行状态", 70}, {"算法类型", 60}, {"算法编号", 70}, {"账户", 70}, {"账户别名", 70},
                                 {"合约", 60}, {"合约名", 70}, {"买卖", 70}, {"开平", 60}, {"投保", 60},
                                 {"委托价格", 60}, {"委托数量", 60}, {"成交均价", 60}, {"触发数量", 60}, {"成交数量", 60},
                                 {"已撤单量", 60}, {"执行进度", 60}, {"算法参数", 60}, {"委托时间", 60}, {"终止时间", 60},
                                 {"详细状态", 60}, {"最后更新时间", 70}, {"总手续费", 60}, {"触发类型", 60}}},
            Reported(R2, "insert into panesconfig values(36,'算法列表',0,0,0,' ');"),
        }},
        {179, R2, {
            "insert into LISTCOLUMNS values(NULL,111,'平盈',3289650,13099747,'黑体',20,100,10,1,0,400,0);",
            "ALTER TABLE BatchOrderGroupList ADD Type INTEGER DEFAULT 0;",
        }},
        {180, R1, {
            "alter table ArbitrageInstrumentInfo add SingleLegMod integer default 0;",
            "alter table ArbitrageInstrumentInfo add SingleLegModSummary integer default 0;",
        }},
        {181, R1, {
            "alter table ArbitrageInstrumentInfo add VisibleType integer default 1;",
        }},
        {182, R1, {
            "CREATE TABLE CloudAccountData(ID INTEGER PRIMARY KEY,AccountID varchar(256),PassWard varchar(256));",
            "CREATE TABLE CloudServerAddress(ID INTEGER PRIMARY KEY,IpAddress varchar(256),Type integer,Ver integer,OperationType integer,CounterType integer);",
        }},
        {183, R1, {
            "alter table CounterAddress add CTPOrderServerAddress varchar(401);",
            "insert into LISTCOLUMNS values(NULL,119,'策略服务器状态',3289650,6579300,'黑体',20,50,33,0,0,200,0);",
            "insert into LISTCOLUMNS values(NULL,136,'策略服务器状态',3289650,6579300,'黑体',20,50,31,0,0,200,0);",
            Reported(R2, "insert into LISTCOLUMNS values(NULL,111,'逐笔平盈',3289650,13099747,'黑体',20,100,11,1,0,400,0);"),
            Reported(R5, "insert into listcolumns values(NULL,122,'开仓均价',3289650,6579300,'黑体',20,100,8,1,1,700,0);"),
        }},
        {184, R4, {
            "insert into listcolumns values(NULL,117,'C/S',3289650,6579300,'黑体',20,70,33,1,0,400,0);",
            "insert into listcolumns values(NULL,133,'C/S',3289650,6579300,'黑体',20,70,29,1,0,400,0);",
            Reported(R2, "alter table LOSSPROFITORDER add triggerPriceType integer default 0;"),
        }},
        {185, R2, {
            "alter table parkedorder add IsGrid integer default 1;",
        }},
        {186, R1, {
            "CREATE TABLE GradientSweepSetData(GSQuantity INTEGER,GSGear INTEGER,GSIncrement INTEGER,GSIsOppositeOverpriced INTEGER,GSOppositeOverpriced INTEGER);",
            "insert into GradientSweepSetData values(3,3,0,0,0);",
        }},
        {187, R1, {
            Reported(R4, "insert into listcolumns values(NULL,100,'仓差',3289650,6579300,'黑体',20,50,35,0,0,400,0);"),
            "insert into LISTCOLUMNS values(NULL,119,'净盈亏',3289650,6579300,'黑体',20,50,34,0,0,200,0);",
            "insert into LISTCOLUMNS values(NULL,136,'净盈亏',3289650,6579300,'黑体',20,50,32,0,0,200,0);",
        }},
        {188, R1, {
            Reported(R4, "insert into LISTCOLUMNS values(NULL,110,'附加回撤条件',3289650,6579300,'Microsoft YaHei',20,200,20,1,0,400,0);"),
            Reported(R3, "insert into listcolumns values(NULL,145,'附加回撤条件',3289650,6579300,'Microsoft YaHei',20,200,15,1,0,400,0);"),
            "insert into LISTCOLUMNS values(NULL,119,'单边风险度',3289650,6579300,'Microsoft YaHei',20,50,35,0,0,200,0);",
            Reported(R2, "alter table LOSSPROFITORDER add ExcessRetreatType integer default 0;"),
            ListColumns{.list = 129, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, 100, IDX, 1, 0, 400, 0}, .firstIdx = 9,
                        .rows = {"占用保证金", "市值", "保证金:市值权益", "可平量"}},
        }},
        {189, R1, {
            "insert into LISTCOLUMNS values(NULL,136,'单边风险度',3289650,6579300,'黑体',20,50,33,0,0,200,0);",
        }},
        {190, R1, {
            "insert into lists values(152,13823727,13099747,'全部算法',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 152, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 6579300, Text("黑体"), X, Y, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"运行状态", 10, 70}, {"算法类型", 10, 60}, {"算法编号", 10, 70}, {"账户", 10, 70},
                                 {"账户别名", 10, 70}, {"合约", 10, 60}, {"合约名", 10, 70}, {"买卖", 10, 70},
                                 {"开平", 10, 60}, {"投保", 10, 60}, {"详细状态", 10, 60}, {"委托时间", 11, 60},
                                 {"终止时间", 12, 60}}},
            "insert into lists values(153,13823727,13099747,'累仓策略',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 153, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 6579300, Text("黑体"), 10, X, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {{"运行状态", 70}, {"算法类型", 60}, {"算法编号", 70}, {"账户", 70}, {"账户别名", 70},
                                 {"合约", 60}, {"合约名", 70}, {"买卖", 70}, {"开平", 60}, {"投保", 60},
                                 {"委托价格", 60}, {"总委托数量", 60}, {"买成交量", 60}, {"卖成交量", 60}, {"触发类型", 60},
                                 {"总触发量", 60}, {"单腿量", 60}, {"执行进度", 60}, {"总手续费", 60}, {"总盈亏", 60},
                                 {"多仓浮盈", 60}, {"空仓浮盈", 70}, {"累计价差", 60}, {"算法参数", 60}, {"委托时间", 60},
                                 {"终止时间", 60}, {"详细状态", 60}, {"最后更新时间", 60}}},
        }},
        {191, R4, {
            "insert into listcolumns values(NULL,117,'有效时间区间',3289650,6579300,'黑体',20,70,34,1,0,400,0);",
        }},
        {192, R2, {
            "alter table parkedorder add PriceType integer default 0;",
        }},
        // List 128 gets the instruction column here; step 195 takes it out again.
        {193, R1, {
            "insert into lists values(154,13823727,13099747,'指令审批',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 154, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 3289650, Text("黑体"), 10, 60, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"指令编号", "审批状态", "下达人", "下达日期", "下达时间", "产品", "交易账户", "交易所", "合约",
                                 "合约名称", "买卖", "开平", "投/保", "指令价格", "指令数量", "交易员", "起始时间", "截止时间",
                                 "指令备注", "指令明细"}},
            "insert into lists values(155,13823727,13099747,'审批明细',0,427,977,762,16777215,0,'Arial',-14,0,0,400,255,65280,65535,0,16777215,'',0,0,0);",
            ListColumns{.list = 155, .form = {.opening = "insert into LISTCOLUMNS VALUES("},
                        .values = {3289650, 3289650, Text("黑体"), 10, 60, IDX, 1, 0, 0, 0}, .firstIdx = 0,
                        .rows = {"审批人", "角色", "操作日期", "操作时间", "审批意见", "备注", "IP"}},
            Silent("insert into LISTCOLUMNS VALUES(NULL,155,'MAC',3289650,3289650,'黑体',10,60,7,1,0,0,0);"),
            "insert into LISTCOLUMNS values(NULL,138,'指令明细',3289650,6579300,'黑体',20,61,25,1,0,700,0);",
            "insert into LISTCOLUMNS VALUES(NULL,1000,'指令编号',3289650,3289650,'黑体',10,60,20,1,0,0,0);",
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,108,'指令编号',3289650,6579300,'黑体',20,50,16,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,102,'指令编号',3289650,6579300,'黑体',20,50,17,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,128,'指令编号',3289650,6579300,'黑体',20,50,8,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,112,'指令编号',3289650,6579300,'黑体',20,50,13,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,114,'指令编号',3289650,6579300,'黑体',20,50,17,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,109,'指令编号',3289650,6579300,'黑体',20,50,18,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,110,'指令编号',3289650,6579300,'黑体',20,50,21,1,0,400,0);"),
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,117,'指令编号',3289650,6579300,'黑体',20,50,35,1,0,400,0);"),
        }},
        {194, R2, {
            "ALTER TABLE TriggerOrder ADD nCheckInterval integer default 0",
            "ALTER TABLE TriggerOrder ADD CompareAttach integer default 0",
            "ALTER TABLE TriggerOrder ADD TriggerPriceAttach double default 0.00",
        }},
        {195, RemoveInstructionListColumn},
        {196, R1, {
            "insert into LISTCOLUMNS VALUES(NULL,1000,'委托金额',3289650,3289650,'黑体',10,60,21,0,0,0,0);",
            "insert into LISTCOLUMNS VALUES(NULL,1000,'成交金额',3289650,3289650,'黑体',10,60,22,0,0,0,0);",
            Reported(R4, "insert into LISTCOLUMNS VALUES(NULL,108,'成交金额',3289650,6579300,'黑体',20,50,17,0,0,400,0);"),
        }},
        {197, R1, {
            Reported(R2, "insert into panesconfig values(37,'指令审批',0,0,0,' ');"),
            Reported(R2, "insert into panesconfig values(38,'审批明细',0,0,0,' ');"),
            "insert into LISTCOLUMNS values(NULL,138,'指令详细状态',3289650,6579300,'黑体',20,61,26,1,0,700,0);",
            "insert into LISTCOLUMNS VALUES(NULL,154,'操作',3289650,3289650,'黑体',10,100,20,1,0,400,0);",
            "insert into LISTCOLUMNS values(NULL,154,'指令详细状态',3289650,6579300,'黑体',20,61,21,1,0,700,0);",
        }},
        {198, R1, {
            "insert into LISTCOLUMNS values(NULL,138,'成交数量',3289650,6579300,'黑体',20,61,27,1,0,700,0);",
        }},
        {199, R4, {
            Reported(R1, "insert into LISTCOLUMNS VALUES(NULL,1000,'报单人员账户',3289650,3289650,'黑体',10,90,23,0,0,0,0);"),
            Reported(R1, "insert into LISTCOLUMNS VALUES(NULL,1000,'报单人员名称',3289650,3289650,'黑体',10,90,24,0,0,0,0);"),
            "insert into LISTCOLUMNS VALUES(NULL,108,'报单人员账户',3289650,6579300,'黑体',20,90,18,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,108,'报单人员名称',3289650,6579300,'黑体',20,90,19,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,102,'报单人员账户',3289650,6579300,'黑体',20,90,18,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,102,'报单人员名称',3289650,6579300,'黑体',20,90,19,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,114,'报单人员账户',3289650,6579300,'黑体',20,90,18,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,114,'报单人员名称',3289650,6579300,'黑体',20,90,19,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,109,'报单人员账户',3289650,6579300,'黑体',20,90,19,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,109,'报单人员名称',3289650,6579300,'黑体',20,90,20,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,110,'报单人员账户',3289650,6579300,'黑体',20,90,22,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,110,'报单人员名称',3289650,6579300,'黑体',20,90,23,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,117,'报单人员账户',3289650,6579300,'黑体',20,90,36,0,0,400,0);",
            "insert into LISTCOLUMNS VALUES(NULL,117,'报单人员名称',3289650,6579300,'黑体',20,90,37,0,0,400,0);",
            ListColumns{.list = 138, .form = {.opening = "insert into LISTCOLUMNS values("},
                        .values = {3289650, 6579300, Text("黑体"), 20, X, IDX, 1, 0, 700, 0}, .firstIdx = 28,
                        .rows = {{"投资经理", 61}, {"投资经理姓名", 90}, {"交易员姓名", 80}}, .reportFormat = R1},
        }},
        // The last statement before the version stamp.
        {200, R2, {
            "ALTER TABLE AlgorithmSetData ADD TWAPOrderType integer default 0",
        }},
    };
}

}  // namespace upgrade
