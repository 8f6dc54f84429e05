// The arbitrage chain's steps 0 to 43: the client's schema changes to its
// arbitrage database, each step with the report format of its failed
// statements. Every text is sent exactly as stored, blanks and missing ";"
// included.
#include "chains/arbitrage/procedures.h"
#include "chains/arbitrage/steps.h"

namespace upgrade {

// Builds the table anew on each call; ArbitrageChainSteps keeps one copy for the chain. An entry
// is either a number, a report format and its statements, or a number and a procedure, as in steps
// 23, 25, 28 and 32. Reported gives a single statement a format other than its step's: step 31
// reports its first eight statements with R2 and the five on ArOrder with R1, and step 41 has six
// of each the other way round. The numbers run without a gap, and kArbitrageDatabaseVersion is one
// past the last, so adding a step 44 means raising it to 45.
std::vector<Step> ArbitrageStepsFrom0To43() {
    // Later entries build on earlier ones, so the order must stay. Step 23 reads AutoOffset from
    // step 15 and investor2 from step 18, and creates the ArOrderLegInfo that steps 24 and 31
    // extend. Step 28 copies TriggerType, added in step 27, and creates the GridStrategyOrderInfo
    // that step 33 alters. Steps 30, 33 and 43 need AlgorithmOrder from step 29; steps 40 and 42
    // need HedgingStrategyOrderInfo from step 36. ArOrder and ArLegOrder are altered but not
    // created by the statements listed here. Rows already stored take an added column's default,
    // such as -1 for trigertype.
    return {
        // The position table that steps 1 to 3 extend.
        {0, R9, {
            ClearsSuccessFlag("create table arpos(objid integer,instrument1 varchar(30),instrument2 varchar(30),buyvol1 integer,sellvol1 integer,buyvol2 integer,sellvol2 integer,avgprice1 float,avgprice2 float);"),
        }},
        {1, R8, {
            ClearsSuccessFlag("alter table arpos add date integer;"),
        }},
        {2, R8, {
            ClearsSuccessFlag("alter table arpos add orderid integer;"),
        }},
        {3, R8, {
            ClearsSuccessFlag("alter table arpos add direction integer;"),
        }},
        // The doubled blank before ValidDate is the stored text.
        {4, R2, {
            "ALTER TABLE ArLegOrder ADD  ValidDate INTEGER DEFAULT 0;",
        }},
        {5, R2, {
            "alter table arorder add detail varchar(500) default '-';",
        }},
        {6, R2, {
            "alter table ArLegOrder add cancelpos integer default 0;",
        }},
        {7, R2, {
            "alter table ArLegOrder add TotalPirce double default 0.00;",
            "alter table ArLegOrder add TotalVolume integer default 0;",
            "alter table ArOrder add TradeSpread double default 0.00;",
        }},
        {8, R2, {
            "alter table arorder add fixvol integer default 0;",
        }},
        {9, R2, {
            "CREATE TABLE ArPosdetail(ArID integer,OrderID integer,leg integer,Instrument varchar(40),Direction integer,Vol integer,OrderSysID varchar(30),TraderID varchar(30),price float,hedge integer,OpenDate integer,investorid varchar(20));",
            "CREATE TABLE legorders(arid integer,orderid integer,nLeg integer,ordersysid varchar(30),frontid integer,sessionid integer,orderref varchar(13),date integer,investorid varchar(20), source integer default 0);",
        }},
        {10, R2, {
            "alter table ArOrder add UpdateTime varchar(20) default '-';",
        }},
        {11, R2, {
            "alter table ArOrder add trigertype integer default -1;",
            "alter table ArOrder add trigerpricetype integer default -1;",
        }},
        // Repeats step 11: a database that passed step 11 has both columns, and
        // these two are refused and reported.
        {12, R2, {
            "alter table ArOrder add trigertype integer default -1;",
            "alter table ArOrder add trigerpricetype integer default -1;",
        }},
        {13, R2, {
            "alter table ArOrder add GroupName varchar(31) default '';",
        }},
        {14, R2, {
            "alter table ArOrder add insertDate integer default 0;",
            "alter table ArOrder add UpdateDate integer default 0;",
        }},
        {15, R1, {
            "alter table ArOrder add AutoOffset integer default 0;",
        }},
        // Several statements from here to step 21 have no final ";" (and one a
        // trailing blank); they are sent as stored.
        {16, R2, {
            "alter table legorders add status integer default 0",
            "alter table legorders add action integer default -1;",
        }},
        {17, R2, {
            "alter table ArOrder add OldVolume integer default 0;",
        }},
        {18, R2, {
            "alter table ArOrder add investor2 varchar(20) default '-'",
        }},
        {19, R2, {
            "alter table ArOrder add InsertDateGL integer default 0",
            "alter table ArOrder add UpdateDateGL integer default 0",
        }},
        {20, R2, {
            "alter table legorders add inserttime varchar(10) default '00:00:00' ",
        }},
        {21, R2, {
            "CREATE INDEX legorderIndex ON legorders (arid,orderid,nLeg,frontid,sessionid,orderref,InvestorId)",
            "CREATE INDEX ArOrderIndex ON ArOrder (id,ArId,InvestorId,investor2)",
        }},
        {22, R2, {
            "ALTER TABLE ArOrder ADD Offset1 VARCHAR(10) Default '0';",
        }},
        {23, BackfillLegRecords},
        {24, R2, {
            "ALTER TABLE ArOrderLegInfo ADD IsCheck int Default 0;",
            "ALTER TABLE ArOrderLegInfo ADD OrderRef VARCHAR(14) Default '0';",
            "ALTER TABLE ArOrderLegInfo ADD FrontID int Default 0;",
            "ALTER TABLE ArOrderLegInfo ADD SessionID int Default 0;",
        }},
        {25, ConvertOrderStatus},
        // "integet" is the stored type name of both sessionId columns.
        {26, R2, {
            "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue integer,SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Hedge integer,AccountId varchar(100),Instrument varchar(128),ArSetName varchar(200),MsgDetail varchar(256),bContinuous integer,nMaxNum integer)",
            "CREATE TABLE GridStrategyOrderInfo(StrategyOrderId integer,Id integer,CircleNum integer,BuyVolue integer,SellVolue integer,Offset integer,PriceType integer,Hedge integer,bStop integer,AccountId varchar(100),Instrument varchar(128),ArSetName varchar(200),MsgDetail varchar(256),ValidDate integer,bContinuous integer,nMaxNum integer)",
            "CREATE TABLE GridStrategyOrderDetail(StrategyOrderId integer,Id integer,ref varchar(32),front integer,sessionId integet,ordersysId varchar(32),countId integer,instrumentId varchar(128),ValidDate integer)",
            "CREATE TABLE GridStrategyTradeDetail(StrategyOrderId integer,tradeid varchar(32),Id integer,ref varchar(32),front integer,sessionId integet,instrumentId varchar(128),countId integer,ValidDate integer)",
            "CREATE INDEX GridStrategyOrderInfoIndex ON GridStrategyOrderInfo (StrategyOrderId,Id)",
            "CREATE INDEX GridStrategyOrderDetailIndex ON GridStrategyOrderDetail (StrategyOrderId,Id)",
            "CREATE INDEX GridStrategyTradeDetailIndex ON GridStrategyTradeDetail (StrategyOrderId,Id)",
        }},
        {27, R2, {
            "alter table GridStrategyOrder add TriggerType integer default 0",
        }},
        {28, RebuildGridStrategyOrders},
        {29, R1, {
            "CREATE TABLE AlgorithmOrderSetData(ID INTEGER,AccountId varchar(100),TwOrUw INTEGER,UpNum INTEGER,DownNum INTEGER,TWAPtype INTEGER,TimeLength INTEGER,TimeInterval INTEGER,OrderNum INTEGER,MarketAddNum INTEGER,VWAPOrderNum INTEGER,VWAPEnsureTick INTEGER,VWAPEnsureNum INTEGER,CanCleAfterTimeOver INTEGER,ValidDate integer);",
            "CREATE TABLE AlgorithmOrderField(ID INTEGER,AccountId varchar(100),AlgotithmType INTEGER,FrontID INTEGER,SessionID INTEGER,OrderRef varchar(30),OrderSysID varchar(30),nEnsureID integer,IsChangeOrder integer,ValidDate integer);",
            "CREATE TABLE AlgorithmOrder(ID INTEGER,AccountId varchar(100),Instrument varchar(128),direct INTEGER,Offset INTEGER,priceType INTEGER,price double,ordernum integer,AlgotithmType INTEGER,RunStatus INTEGER,SurplusTime INTEGER,SurplusOrderNum INTEGER,LastMarkNum INTEGER,VWAPAlreadyInsetNum integer,CurcleSurplusTime integer,InsertTime varchar(128),ValidDate integer);",
        }},
        {30, R2, {
            "ALTER TABLE AlgorithmOrder ADD StopTime varchar(128) Default '';",
            "ALTER TABLE AlgorithmOrder ADD StatusMsgType INTEGER Default 0;",
        }},
        {31, R2, {
            "alter table legorders add parentordersysid varchar(30) default '0';",
            "alter table legorders add parentorderref varchar(13) default '0';",
            "alter table legorders add parentfrontid integer default -1;",
            "alter table legorders add parentsessionid integer default -1;",
            "alter table legorders add batchId integer default 0;",
            "alter table ArOrderLegInfo add batchId integer default 0;",
            "alter table ArOrderLegInfo add bBatchFinish integer default 1;",
            "alter table ArOrderLegInfo add VolTotalOrignal integer default 0;",
            Reported(R1, "alter table ArOrder add SingleLegMod integer default 0;"),
            Reported(R1, "alter table ArOrder add SingleLegModSummary integer default 0;"),
            Reported(R1, "alter table ArOrder add OrderRef varchar(15) default '';"),
            Reported(R1, "alter table ArOrder add FrontID integer default 0;"),
            Reported(R1, "alter table ArOrder add Session integer default 0;"),
        }},
        {32, TransferCombinationDefinitions},
        {33, R2, {
            "ALTER TABLE AlgorithmOrder ADD IsSwapOrder INTEGER Default 0;",
            "ALTER TABLE GridStrategyOrderInfo ADD IsSwapOrder INTEGER Default 0;",
        }},
        {34, R2, {
            "ALTER TABLE AlgorithmOrderField ADD IsEnLast INTEGER Default 0;",
        }},
        {35, R1, {
            "alter table ArOrder add OverheadInfo varchar(256) default '';",
        }},
        // "integet" and the doubled blank before the type of tradeid2 are stored
        // as they stand.
        {36, R2, {
            "CREATE TABLE HedgingStrategyOrderInfo(Id integer,nOrderStatus integer,AccountId varchar(100),Instrument varchar(128),Dirtion integer,Offset integer,Hedge integer,fprice double,TotalVol integer,SingleTotalVol integer,Vol integer,BuyTradeNum integer,SellTradeNum integer,PriceType integer,TriggerVol integer,fTotalSpread double,szparameter varchar(256),MsgDetail varchar(256),BeginTime varchar(10),EndTime varchar(10),UpdateTime varchar(10),ValidDate integer,bC5mins integer,bIsStop integer)",
            "CREATE TABLE HedgingStrategyOrderDetail(Id integer,Ishead integer,ref varchar(32),front integer,sessionId integet,ordersysId varchar(32),countId integer,instrumentId varchar(128),nleg integer,reqAction integer,tradeid varchar(32),OrderID integer,AccountId varchar(100),ValidDate integer)",
            "CREATE TABLE HedgingStrategyTradeDetail(Id integer,tradeid varchar(32),ref varchar(32),instrumentId varchar(128),countId integer,nleg integer,ordersysId varchar(32),Dirtion integer,instrumentId2 varchar(128),tradeid2  varchar(32),fprice double,AccountId varchar(100),ValidDate integer)",
            "CREATE INDEX HedgingStrategyOrderInfoIndex ON HedgingStrategyOrderInfo (Id)",
            "CREATE INDEX HedgingStrategyOrderDetailIndex ON HedgingStrategyOrderDetail (Id)",
            "CREATE INDEX HedgingStrategyTradeDetailIndex ON HedgingStrategyTradeDetail (Id)",
        }},
        {37, R1, {
            "alter table ArOrder add IntervalTime varchar(256) default '';",
        }},
        {38, R1, {
            "alter table ArOrder add Instructionid varchar(21) default '';",
        }},
        {39, R2, {
            "CREATE TABLE HedgingStrategyArTrade(Id integer,Newtradeid varchar(32),tradeid varchar(32),instrumentId varchar(128),countId integer,nleg integer,ordersysId varchar(32),AccountId varchar(100),ValidDate integer)",
            "CREATE TABLE GridStrategyArTrade(StrategyOrderId integer,Newtradeid varchar(32),tradeid varchar(32),Id integer,instrumentId varchar(128),countId integer,ValidDate integer)",
        }},
        {40, R1, {
            "alter table HedgingStrategyOrderInfo add AccountId2 varchar(100) default '';",
            "alter table HedgingStrategyOrderInfo add nHuhuan INTEGER Default 0;",
        }},
        // The combinations table here is the one step 32 created.
        {41, R1, {
            "alter table ArbitrageInstrumentInfo add UseAheadZone integer default 0;",
            "alter table ArbitrageInstrumentInfo add AheadZoneTick double default 0.00;",
            "alter table ArbitrageInstrumentInfo add UseFavourableArMDSpread integer default 0;",
            "alter table ArbitrageInstrumentInfo add FavourableArMDSpread double default 0.00;",
            "alter table ArbitrageInstrumentInfo add UseUnFavourableArMDTick integer default 0;",
            "alter table ArbitrageInstrumentInfo add UnFavourableArMDTick integer default 0;",
            Reported(R2, "alter table ArOrder add UseAheadZone integer default 0;"),
            Reported(R2, "alter table ArOrder add AheadZone double default 0.00;"),
            Reported(R2, "alter table ArOrder add UseFavourableArMDSpread integer default 0;"),
            Reported(R2, "alter table ArOrder add FavourableArMDSpread double default 0.00;"),
            Reported(R2, "alter table ArOrder add UseUnFavourableArMDTick integer default 0;"),
            Reported(R2, "alter table ArOrder add UnFavourableArMDTick integer default 0;"),
        }},
        // The six columns are declared without a type.
        {42, R1, {
            "alter table HedgingStrategyOrderInfo add bIsTimeEnsure Default 0;",
            "alter table HedgingStrategyOrderInfo add nEnsureTimes Default 0;",
            "alter table HedgingStrategyOrderInfo add nTimeEnsureTick Default 0;",
            "alter table HedgingStrategyOrderInfo add bIsPriceEnsure Default 0;",
            "alter table HedgingStrategyOrderInfo add ndeviataionTick Default 0;",
            "alter table HedgingStrategyOrderInfo add nPriceEnsureTick Default 0;",
        }},
        {43, R2, {
            Reported(R1, "alter table AlgorithmOrderSetData add TWAPOrderType integer default 0;"),
            "alter table AlgorithmOrder add InitialTime integer default 0;",
            "alter table AlgorithmOrder add InitialOrderNum integer default 0;",
        }},
    };
}

}  // namespace upgrade
