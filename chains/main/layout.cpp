// The main database's layout after steps 31 to 200: what each step creates
// or adds, grouped as the step tables are, then the procedures; an added
// column with its affinity and default as they stand after all steps (a
// rebuild declares some anew). Tables a rebuild moves to
// `_<table>_old_<date>` stay behind but are no part of the layout.
#include "chains/main/main_chain.h"

#include <cctype>

namespace upgrade {

const Layout& MainDatabaseLayout() {
    using enum Affinity;
    static const Layout layout{
        // Steps 31 to 90: tables created.
        {51, "trigerrisk", kCreatesTable, {"accountid", "ordersysid", "orderref", "frontid", "sessionid", "losstick",
                                           "profittick", "losspricetype", "profitpricetype", "lossprice", "profitprice",
                                           "trigerid", "tradingday", "vol", "riskpricetype"}},
        {54, "OrderSource", kCreatesTable, {"AccountID", "ordersysid", "TradingDay", "OrderSource"}},
        {63, "instrumentKey", kCreatesTable, {"key", "instrument"}},
        {65, "TriggeredLossProfitOrder", kCreatesTable, {"AccountID", "TradingDay", "TradingDate", "Message"}},
        {90, "TriggeredTriggerOrder", kCreatesTable, {"AccountID", "TradingDay", "TradingDate", "Message"}},
        {85, "Optionpricingmodel", kCreatesTable, {"ID", "Start", "ModelName", "Riskfreeinterestrate", "Yearnumbertype",
                                                   "Years", "Targetpricetype", "Optionpricetype"}},
        // Steps 31 to 90: columns added (ArOrder's are in the arbitrage
        // database's layout).
        {31, "QUICKINSERTORDER", kAddsColumns, {{"AccountType", Integer, "0"}, {"AccountId", Text, "\"\""}}},
        {48, "LOSSPROFITORDER", kAddsColumns, {{"strValidDate", Text, "'-'"}, {"strValTime", Text, "'-'"},
                                               {"ensure", Integer, "0"}}},
        {71, "LOSSPROFITORDER", kAddsColumns, {{"hedge", Integer, "49"}}},
        {74, "LOSSPROFITORDER", kAddsColumns, {{"breakprice", Real, "0.0"}}},
        {74, "LOSSPROFITCONFIG", kAddsColumns, {{"breakprice", Real, "0.0"}}},
        {50, "TriggerOrder", kAddsColumns, {{"strValidDate", Text, nullptr}}},
        {51, "TriggerOrder", kAddsColumns, {{"Ensure", Integer, "0"}}},
        {52, "TriggerOrder", kAddsColumns, {{"TriggerOrderType", Blob, "-1"}}},
        {53, "TriggerOrder", kAddsColumns, {{"strValTime", Text, "'-'"}}},
        {78, "TriggerOrder", kAddsColumns, {{"hedge", Integer, "49"}}},
        {73, "parkedorder", kAddsColumns, {{"ParkedTriggerType", Integer, "0"}}},
        {58, "LISTS", kAddsColumns, {{"RowHeight", Integer, "0"}}},
        {70, "BatchOrderGroupList", kAddsColumns, {{"GroupKeyActive", Integer, "0"}}},
        {70, "MultiAccount", kAddsColumns, {{"GroupKeyActive", Integer, "0"}}},
        {81, "INSTRUMENT", kAddsColumns, {{"productclass", Integer, "49"}, {"UnderlyingInstrID", Text, "''"},
                                          {"StrikePrice", Real, "0.0"}, {"OptionsType", Integer, "0"},
                                          {"undermul", Real, "1.0"}}},
        {82, "INSTRUMENT", kAddsColumns, {{"DeliveMonth", Integer, "0"}}},
        {82, "INSTRUMENTMARGIN", kAddsColumns, {{"FixMargin", Real, "0.0"}, {"MinMargin", Real, "0.0"}}},
        {82, "INSTRUMENTCOMMISSION", kAddsColumns, {{"StrickRateByMoney", Real, "0.0"},
                                                    {"StrickRateByVol", Real, "0.0"}}},

        // Steps 91 to 144: tables created.
        {91, "SerTrigerDel", kCreatesTable, {"investor", "ordersysid", "tradingday"}},
        {95, "SuperPriceInfo", kCreatesTable, {"ID", "ProductName", "BuySuperprice", "SellSuperprice"}},
        {103, "GroupUnTradeOrderInfo", kCreatesTable, {"Investor", "OrderRef", "FrontID", "SessionID", "OrderSysID",
                                                       "GroupName", "TradingDay"}},
        {113, "BigUnilateralTime", kCreatesTable, {"ID", "ExchangeID", "Day", "Month"}},
        {116, "arset", kCreatesTable, {"ID", "name", "fomula", "firstinstrument", "secondinstrument", "ratio",
                                       "ticknum", "mainleg", "reorder", "slip", "useslip"}},
        {119, "InsertViewBtn", kCreatesTable, {"ID", "BtnID", "IsShow"}},
        {139, "InstrumentSelf", kCreatesTable, {"id", "instrument", "cycletype", "mins"}},
        {140, "SynchroAccount", kCreatesTable, {"id", "AccountID", "synchroType", "preSynchroMuit"}},
        {141, "CounterAddress", kCreatesTable, {"ID", "BrokeID", "BrokeName", "TCPAddress", "MACode", "Code", "Name",
                                                "CounterType", "Ver", "OperationType", "IsChoose"}},
        {143, "MainTradeInstrument", kCreatesTable, {"exchange", "product", "instrument"}},
        // Steps 91 to 144: columns added.
        {96, "INSTRUMENTMARGIN", kAddsColumns, {{"rate1", Numeric, "1.0"}, {"rate2", Numeric, "1.0"}}},
        {131, "INSTRUMENTMARGIN", kAddsColumns, {{"FloatRatio", Real, "0.0"}}},
        {97, "lossprofitorder", kAddsColumns, {{"status", Integer, "0"}}},
        {103, "lossprofitorder", kAddsColumns, {{"GroupName", Text, "''"}}},
        {99, "TriggerOrder", kAddsColumns, {{"contype", Integer, "0"}, {"uptime", Integer, "0"},
                                            {"AddTimeCondition", Integer, "0"}}},
        {103, "TriggerOrder", kAddsColumns, {{"GroupName", Text, "''"}}},
        {106, "ArbitrageInstrumentInfo", kAddsColumns, {{"MainLeg", Integer, "0"}}},
        {121, "ArbitrageInstrumentInfo", kAddsColumns, {{"cmbsource", Integer, "0"}}},
        {122, "ArbitrageInstrumentInfo", kAddsColumns, {{"defaultinsert", Integer, "0"}}},
        {112, "MultiAccount", kAddsColumns, {{"Remark", Text, "''"}}},
        {117, "MultiAccount", kAddsColumns, {{"gltype", Integer, "0"}}},
        {115, "PARKEDORDER", kAddsColumns, {{"GroupName", Text, "''"}}},
        {132, "PARKEDORDER", kAddsColumns, {{"IsSwapOrder", Text, "'0'"}, {"TimeCondition", Text, "'0'"},
                                            {"VolumeCondition", Text, "'0'"}}},
        {142, "PARKEDORDER", kAddsColumns, {{"IsOpenSend", Integer, "1"}}},
        {135, "QUICKINSERTORDER", kAddsColumns, {{"InstrumentType", Integer, "0"}}},
        {138, "QUICKINSERTORDER", kAddsColumns, {{"ClientType", Integer, "1"}}},
        {143, "INSTRUMENTLIST", kAddsColumns, {{"type", Blob, "0"}}},
        {143, "arset", kAddsColumns, {{"aboveslipmod", Integer, "0"}, {"ensureaddtick", Integer, "0"},
                                      {"SendOrderType", Integer, "0"}}},
        {143, "TradeContract", kAddsColumns, {{"ordertype", Integer, "0"}, {"pricetype", Integer, "0"},
                                              {"offset", Integer, "0"}, {"hedge", Integer, "49"},
                                              {"tick", Integer, "0"}}},

        // Steps 145 to 200: tables created.
        {158, "SingleAccount", kCreatesTable, {"AccountID", "AnOtherName"}},
        {162, "SyncRelationship", kCreatesTable, {"id", "BenchmarkAccount", "SyncAccount"}},
        {178, "AlgorithmSetData", kCreatesTable, {"TwOrUw", "UpNum", "DownNum", "TWAPtype", "TimeLength",
                                                  "TimeInterval", "OrderNum", "MarketAddNum", "VWAPOrderNum",
                                                  "VWAPEnsureTick", "VWAPEnsureNum", "CanCleAfterTimeOver"}},
        {182, "CloudAccountData", kCreatesTable, {"ID", "AccountID", "PassWard"}},
        {182, "CloudServerAddress", kCreatesTable, {"ID", "IpAddress", "Type", "Ver", "OperationType", "CounterType"}},
        {186, "GradientSweepSetData", kCreatesTable, {"GSQuantity", "GSGear", "GSIncrement", "GSIsOppositeOverpriced",
                                                      "GSOppositeOverpriced"}},
        // Steps 145 to 200: tables rebuilt.
        {149, "BatchOrderDefaultData", kCreatesTable, {"GeneralOrderEffective", "GeneralOrderRate",
                                                       "CommonOrderEffective", "CommonOrderRate"}},
        {149, "BatchOrderGroupDetail", kCreatesTable, {"GroupId", "BrokerId", "InvestorId", "GeneralOrderEffective",
                                                       "GeneralOrderRate", "CommonOrderEffective", "CommonOrderRate",
                                                       "SubIndex"}},
        {176, "INSTRUMENTGROUP", kCreatesTable, {"ID", "GROUPNAME", "KEYCODE"}},
        // Steps 145 to 200: columns added.
        {147, "ArbitrageInstrumentInfo", kAddsColumns, {{"DeviationType", Integer, "1"}}},
        {159, "ArbitrageInstrumentInfo", kAddsColumns, {{"StepLength", Real, "1.0"}}},
        {168, "ArbitrageInstrumentInfo", kAddsColumns, {{"CloseType", Integer, "0"}, {"MarketNumRatio", Real, "0.5"}}},
        {180, "ArbitrageInstrumentInfo", kAddsColumns, {{"SingleLegMod", Integer, "0"},
                                                        {"SingleLegModSummary", Integer, "0"}}},
        {181, "ArbitrageInstrumentInfo", kAddsColumns, {{"VisibleType", Integer, "1"}}},
        {151, "MultiAccount", kAddsColumns, {{"AnOtherName", Text, "''"}}},
        {179, "BatchOrderGroupList", kAddsColumns, {{"Type", Integer, "0"}}},
        {183, "CounterAddress", kAddsColumns, {{"CTPOrderServerAddress", Text, nullptr}}},
        {171, "parkedorder", kAddsColumns, {{"Status", Integer, "0"}, {"FrontID", Integer, "0"},
                                            {"SessionID", Integer, "0"}}},
        {174, "parkedorder", kAddsColumns, {{"IsCancelOrder", Integer, "0"}, {"OrderSysID", Text, "''"},
                                            {"tradingday", Integer, "0"}}},
        {185, "parkedorder", kAddsColumns, {{"IsGrid", Integer, "1"}}},
        {192, "parkedorder", kAddsColumns, {{"PriceType", Integer, "0"}}},
        {171, "TriggerOrder", kAddsColumns, {{"FrontID", Integer, "0"}, {"SessionID", Integer, "0"}}},
        {177, "TriggerOrder", kAddsColumns, {{"nSwapOrder", Integer, "0"}}},
        {194, "TriggerOrder", kAddsColumns, {{"nCheckInterval", Integer, "0"}, {"CompareAttach", Integer, "0"},
                                             {"TriggerPriceAttach", Real, "0.00"}}},
        {171, "LOSSPROFITORDER", kAddsColumns, {{"FrontID", Integer, "0"}, {"SessionID", Integer, "0"}}},
        {184, "LOSSPROFITORDER", kAddsColumns, {{"triggerPriceType", Integer, "0"}}},
        {188, "LOSSPROFITORDER", kAddsColumns, {{"ExcessRetreatType", Integer, "0"}}},
        {200, "AlgorithmSetData", kAddsColumns, {{"TWAPOrderType", Integer, "0"}}},

        // Combination settings carry-over (step 145): the columns it adds.
        {145, "ArbitrageInstrumentInfo", kAddsColumns, {{"fomula", Text, "'A-B'"}, {"ticknum", Integer},
                                                        {"reorder", Integer, "1"}, {"slip", Real},
                                                        {"useslip", Integer, "1"}, {"aboveslipmod", Integer, "0"},
                                                        {"ensureaddtick", Integer, "0"},
                                                        {"SendOrderType", Integer, "0"}}},

        // Combination list rebuild (step 175).
        {175, "CombInstrumentList", kCreatesTable, {"GroupID", "ID", "ShowIndex"}},
        {175, "ARINSTRUMENTGROUP", kCreatesTable, {"ID", "GROUPNAME", "KEYCODE"}},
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
