// The main database's layout after steps 31 to 200: what each step creates
// or adds, grouped as the step tables are, then the procedures. Tables a
// rebuild moves to `_<table>_old_<date>` stay behind but are no part of the
// layout.
#include "chains/main/main_chain.h"

#include <cctype>

namespace upgrade {

const Layout& MainDatabaseLayout() {
    static const Layout layout{
        // Steps 31 to 90: tables created.
        {51, "trigerrisk", {"accountid", "ordersysid", "orderref", "frontid", "sessionid", "losstick", "profittick",
                            "losspricetype", "profitpricetype", "lossprice", "profitprice", "trigerid", "tradingday",
                            "vol", "riskpricetype"}},
        {54, "OrderSource", {"AccountID", "ordersysid", "TradingDay", "OrderSource"}},
        {63, "instrumentKey", {"key", "instrument"}},
        {65, "TriggeredLossProfitOrder", {"AccountID", "TradingDay", "TradingDate", "Message"}},
        {90, "TriggeredTriggerOrder", {"AccountID", "TradingDay", "TradingDate", "Message"}},
        {85, "Optionpricingmodel", {"ID", "Start", "ModelName", "Riskfreeinterestrate", "Yearnumbertype", "Years",
                                    "Targetpricetype", "Optionpricetype"}},
        // Steps 31 to 90: columns added (ArOrder's are in the arbitrage
        // database's layout).
        {31, "QUICKINSERTORDER", {"AccountType", "AccountId"}},
        {48, "LOSSPROFITORDER", {"strValidDate", "strValTime", "ensure"}},
        {71, "LOSSPROFITORDER", {"hedge"}},
        {74, "LOSSPROFITORDER", {"breakprice"}},
        {74, "LOSSPROFITCONFIG", {"breakprice"}},
        {50, "TriggerOrder", {"strValidDate"}},
        {51, "TriggerOrder", {"Ensure"}},
        {52, "TriggerOrder", {"TriggerOrderType"}},
        {53, "TriggerOrder", {"strValTime"}},
        {78, "TriggerOrder", {"hedge"}},
        {73, "parkedorder", {"ParkedTriggerType"}},
        {58, "LISTS", {"RowHeight"}},
        {70, "BatchOrderGroupList", {"GroupKeyActive"}},
        {70, "MultiAccount", {"GroupKeyActive"}},
        {81, "INSTRUMENT", {"productclass", "UnderlyingInstrID", "StrikePrice", "OptionsType", "undermul"}},
        {82, "INSTRUMENT", {"DeliveMonth"}},
        {82, "INSTRUMENTMARGIN", {"FixMargin", "MinMargin"}},
        {82, "INSTRUMENTCOMMISSION", {"StrickRateByMoney", "StrickRateByVol"}},

        // Steps 91 to 144: tables created.
        {91, "SerTrigerDel", {"investor", "ordersysid", "tradingday"}},
        {95, "SuperPriceInfo", {"ID", "ProductName", "BuySuperprice", "SellSuperprice"}},
        {103, "GroupUnTradeOrderInfo", {"Investor", "OrderRef", "FrontID", "SessionID", "OrderSysID", "GroupName",
                                        "TradingDay"}},
        {113, "BigUnilateralTime", {"ID", "ExchangeID", "Day", "Month"}},
        {116, "arset", {"ID", "name", "fomula", "firstinstrument", "secondinstrument", "ratio", "ticknum", "mainleg",
                        "reorder", "slip", "useslip"}},
        {119, "InsertViewBtn", {"ID", "BtnID", "IsShow"}},
        {139, "InstrumentSelf", {"id", "instrument", "cycletype", "mins"}},
        {140, "SynchroAccount", {"id", "AccountID", "synchroType", "preSynchroMuit"}},
        {141, "CounterAddress", {"ID", "BrokeID", "BrokeName", "TCPAddress", "MACode", "Code", "Name", "CounterType",
                                 "Ver", "OperationType", "IsChoose"}},
        {143, "MainTradeInstrument", {"exchange", "product", "instrument"}},
        // Steps 91 to 144: columns added.
        {96, "INSTRUMENTMARGIN", {"rate1", "rate2"}},
        {131, "INSTRUMENTMARGIN", {"FloatRatio"}},
        {97, "lossprofitorder", {"status"}},
        {103, "lossprofitorder", {"GroupName"}},
        {99, "TriggerOrder", {"contype", "uptime", "AddTimeCondition"}},
        {103, "TriggerOrder", {"GroupName"}},
        {106, "ArbitrageInstrumentInfo", {"MainLeg"}},
        {121, "ArbitrageInstrumentInfo", {"cmbsource"}},
        {122, "ArbitrageInstrumentInfo", {"defaultinsert"}},
        {112, "MultiAccount", {"Remark"}},
        {117, "MultiAccount", {"gltype"}},
        {115, "PARKEDORDER", {"GroupName"}},
        {132, "PARKEDORDER", {"IsSwapOrder", "TimeCondition", "VolumeCondition"}},
        {142, "PARKEDORDER", {"IsOpenSend"}},
        {135, "QUICKINSERTORDER", {"InstrumentType"}},
        {138, "QUICKINSERTORDER", {"ClientType"}},
        {143, "INSTRUMENTLIST", {"type"}},
        {143, "arset", {"aboveslipmod", "ensureaddtick", "SendOrderType"}},
        {143, "TradeContract", {"ordertype", "pricetype", "offset", "hedge", "tick"}},

        // Steps 145 to 200: tables created.
        {158, "SingleAccount", {"AccountID", "AnOtherName"}},
        {162, "SyncRelationship", {"id", "BenchmarkAccount", "SyncAccount"}},
        {178, "AlgorithmSetData", {"TwOrUw", "UpNum", "DownNum", "TWAPtype", "TimeLength", "TimeInterval", "OrderNum",
                                   "MarketAddNum", "VWAPOrderNum", "VWAPEnsureTick", "VWAPEnsureNum",
                                   "CanCleAfterTimeOver"}},
        {182, "CloudAccountData", {"ID", "AccountID", "PassWard"}},
        {182, "CloudServerAddress", {"ID", "IpAddress", "Type", "Ver", "OperationType", "CounterType"}},
        {186, "GradientSweepSetData", {"GSQuantity", "GSGear", "GSIncrement", "GSIsOppositeOverpriced",
                                       "GSOppositeOverpriced"}},
        // Steps 145 to 200: tables rebuilt.
        {149, "BatchOrderDefaultData", {"GeneralOrderEffective", "GeneralOrderRate", "CommonOrderEffective",
                                        "CommonOrderRate"}},
        {149, "BatchOrderGroupDetail", {"GroupId", "BrokerId", "InvestorId", "GeneralOrderEffective",
                                        "GeneralOrderRate", "CommonOrderEffective", "CommonOrderRate", "SubIndex"}},
        {176, "INSTRUMENTGROUP", {"ID", "GROUPNAME", "KEYCODE"}},
        // Steps 145 to 200: columns added.
        {147, "ArbitrageInstrumentInfo", {"DeviationType"}},
        {159, "ArbitrageInstrumentInfo", {"StepLength"}},
        {168, "ArbitrageInstrumentInfo", {"CloseType", "MarketNumRatio"}},
        {180, "ArbitrageInstrumentInfo", {"SingleLegMod", "SingleLegModSummary"}},
        {181, "ArbitrageInstrumentInfo", {"VisibleType"}},
        {151, "MultiAccount", {"AnOtherName"}},
        {179, "BatchOrderGroupList", {"Type"}},
        {183, "CounterAddress", {"CTPOrderServerAddress"}},
        {171, "parkedorder", {"Status", "FrontID", "SessionID"}},
        {174, "parkedorder", {"IsCancelOrder", "OrderSysID", "tradingday"}},
        {185, "parkedorder", {"IsGrid"}},
        {192, "parkedorder", {"PriceType"}},
        {171, "TriggerOrder", {"FrontID", "SessionID"}},
        {177, "TriggerOrder", {"nSwapOrder"}},
        {194, "TriggerOrder", {"nCheckInterval", "CompareAttach", "TriggerPriceAttach"}},
        {171, "LOSSPROFITORDER", {"FrontID", "SessionID"}},
        {184, "LOSSPROFITORDER", {"triggerPriceType"}},
        {188, "LOSSPROFITORDER", {"ExcessRetreatType"}},
        {200, "AlgorithmSetData", {"TWAPOrderType"}},

        // Combination settings carry-over (step 145): the columns it adds.
        {145, "ArbitrageInstrumentInfo", {"fomula", "ticknum", "reorder", "slip", "useslip", "aboveslipmod",
                                          "ensureaddtick", "SendOrderType"}},

        // Combination list rebuild (step 175).
        {175, "CombInstrumentList", {"GroupID", "ID", "ShowIndex"}},
        {175, "ARINSTRUMENTGROUP", {"ID", "GROUPNAME", "KEYCODE"}},
    };
    return layout;
}

const std::vector<const char*>& FirstStepsTables() {
    static const std::vector<const char*> tables{"QUICKINSERTORDER", "LISTCOLUMNS", "systemconfigs", "configitems"};
    return tables;
}

const std::string& FirstStepsTablesQuery() {
    static const std::string query = [] {
        std::string names;
        for (const char* table : FirstStepsTables()) {
            names += names.empty() ? "'" : ",'";
            for (const char* c = table; *c != '\0'; ++c) {
                names += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            }
            names += "'";
        }
        return "select count(*) from sqlite_master where type='table' and lower(name) in (" + names + ");";
    }();
    return query;
}

}  // namespace upgrade
