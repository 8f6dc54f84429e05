// The arbitrage database's layout after steps 0 to 43: what each step
// creates or adds, the plain steps first, then the procedures; an added
// column with its affinity and default as they stand after all steps. Step
// 28 moves step 26's GridStrategyOrder and GridStrategyOrderInfo (with step
// 27's TriggerType) to `_<table>_old_202101229` and creates both anew: its
// tables stand here in their place. Tables moved aside are no part of the
// layout.
#include "chains/arbitrage/arbitrage_chain.h"

namespace upgrade {

const Layout& ArbitrageDatabaseLayout() {
    using enum Affinity;
    static const Layout layout{
        // Main chain steps 32 and 33, through the main chain's arbitrage
        // connection.
        {32, "ArOrder", kAddsColumns, {{"Hedge", Text, "'1'"}}},
        {33, "ArOrder", kAddsColumns, {{"Hedge1", Text, "'1'"}}},

        // Arbitrage chain steps: tables created.
        {9, "ArPosdetail", kCreatesTable, {"ArID", "OrderID", "leg", "Instrument", "Direction", "Vol", "OrderSysID",
                                           "TraderID", "price", "hedge", "OpenDate", "investorid"}},
        {9, "legorders", kCreatesTable, {"arid", "orderid", "nLeg", "ordersysid", "frontid", "sessionid", "orderref",
                                         "date", "investorid", "source"}},
        {26, "GridStrategyOrderDetail", kCreatesTable, {"StrategyOrderId", "Id", "ref", "front", "sessionId",
                                                        "ordersysId", "countId", "instrumentId", "ValidDate"}},
        {26, "GridStrategyTradeDetail", kCreatesTable, {"StrategyOrderId", "tradeid", "Id", "ref", "front", "sessionId",
                                                        "instrumentId", "countId", "ValidDate"}},
        {29, "AlgorithmOrderSetData", kCreatesTable, {"ID", "AccountId", "TwOrUw", "UpNum", "DownNum", "TWAPtype",
                                                      "TimeLength", "TimeInterval", "OrderNum", "MarketAddNum",
                                                      "VWAPOrderNum", "VWAPEnsureTick", "VWAPEnsureNum",
                                                      "CanCleAfterTimeOver", "ValidDate"}},
        {29, "AlgorithmOrderField", kCreatesTable, {"ID", "AccountId", "AlgotithmType", "FrontID", "SessionID",
                                                    "OrderRef", "OrderSysID", "nEnsureID", "IsChangeOrder",
                                                    "ValidDate"}},
        {29, "AlgorithmOrder", kCreatesTable, {"ID", "AccountId", "Instrument", "direct", "Offset", "priceType",
                                               "price", "ordernum", "AlgotithmType", "RunStatus", "SurplusTime",
                                               "SurplusOrderNum", "LastMarkNum", "VWAPAlreadyInsetNum",
                                               "CurcleSurplusTime", "InsertTime", "ValidDate"}},
        {36, "HedgingStrategyOrderInfo", kCreatesTable, {"Id", "nOrderStatus", "AccountId", "Instrument", "Dirtion",
                                                         "Offset", "Hedge", "fprice", "TotalVol", "SingleTotalVol",
                                                         "Vol", "BuyTradeNum", "SellTradeNum", "PriceType",
                                                         "TriggerVol", "fTotalSpread", "szparameter", "MsgDetail",
                                                         "BeginTime", "EndTime", "UpdateTime", "ValidDate", "bC5mins",
                                                         "bIsStop"}},
        {36, "HedgingStrategyOrderDetail", kCreatesTable, {"Id", "Ishead", "ref", "front", "sessionId", "ordersysId",
                                                           "countId", "instrumentId", "nleg", "reqAction", "tradeid",
                                                           "OrderID", "AccountId", "ValidDate"}},
        {36, "HedgingStrategyTradeDetail", kCreatesTable, {"Id", "tradeid", "ref", "instrumentId", "countId", "nleg",
                                                           "ordersysId", "Dirtion", "instrumentId2", "tradeid2",
                                                           "fprice", "AccountId", "ValidDate"}},
        {39, "HedgingStrategyArTrade", kCreatesTable, {"Id", "Newtradeid", "tradeid", "instrumentId", "countId", "nleg",
                                                       "ordersysId", "AccountId", "ValidDate"}},
        {39, "GridStrategyArTrade", kCreatesTable, {"StrategyOrderId", "Newtradeid", "tradeid", "Id", "instrumentId",
                                                    "countId", "ValidDate"}},
        // Arbitrage chain steps: columns added.
        // Step 0 creates the position table; only the columns steps 1 to 3
        // add are asked of it.
        {0, "arpos", kCreatesTable, {}},
        {1, "arpos", kAddsColumns, {{"date", Integer, nullptr}}},
        {2, "arpos", kAddsColumns, {{"orderid", Integer, nullptr}}},
        {3, "arpos", kAddsColumns, {{"direction", Integer, nullptr}}},
        {4, "ArLegOrder", kAddsColumns, {{"ValidDate", Integer, "0"}}},
        {6, "ArLegOrder", kAddsColumns, {{"cancelpos", Integer, "0"}}},
        {7, "ArLegOrder", kAddsColumns, {{"TotalPirce", Real, "0.00"}, {"TotalVolume", Integer, "0"}}},
        {5, "ArOrder", kAddsColumns, {{"detail", Text, "'-'"}}},
        {7, "ArOrder", kAddsColumns, {{"TradeSpread", Real, "0.00"}}},
        {8, "ArOrder", kAddsColumns, {{"fixvol", Integer, "0"}}},
        {10, "ArOrder", kAddsColumns, {{"UpdateTime", Text, "'-'"}}},
        {11, "ArOrder", kAddsColumns, {{"trigertype", Integer, "-1"}, {"trigerpricetype", Integer, "-1"}}},
        {13, "ArOrder", kAddsColumns, {{"GroupName", Text, "''"}}},
        {14, "ArOrder", kAddsColumns, {{"insertDate", Integer, "0"}, {"UpdateDate", Integer, "0"}}},
        {15, "ArOrder", kAddsColumns, {{"AutoOffset", Integer, "0"}}},
        {17, "ArOrder", kAddsColumns, {{"OldVolume", Integer, "0"}}},
        {18, "ArOrder", kAddsColumns, {{"investor2", Text, "'-'"}}},
        {19, "ArOrder", kAddsColumns, {{"InsertDateGL", Integer, "0"}, {"UpdateDateGL", Integer, "0"}}},
        {22, "ArOrder", kAddsColumns, {{"Offset1", Text, "'0'"}}},
        {31, "ArOrder", kAddsColumns, {{"SingleLegMod", Integer, "0"}, {"SingleLegModSummary", Integer, "0"},
                                       {"OrderRef", Text, "''"}, {"FrontID", Integer, "0"}, {"Session", Integer, "0"}}},
        {35, "ArOrder", kAddsColumns, {{"OverheadInfo", Text, "''"}}},
        {37, "ArOrder", kAddsColumns, {{"IntervalTime", Text, "''"}}},
        {38, "ArOrder", kAddsColumns, {{"Instructionid", Text, "''"}}},
        {41, "ArOrder", kAddsColumns, {{"UseAheadZone", Integer, "0"}, {"AheadZone", Real, "0.00"},
                                       {"UseFavourableArMDSpread", Integer, "0"},
                                       {"FavourableArMDSpread", Real, "0.00"},
                                       {"UseUnFavourableArMDTick", Integer, "0"},
                                       {"UnFavourableArMDTick", Integer, "0"}}},
        {16, "legorders", kAddsColumns, {{"status", Integer, "0"}, {"action", Integer, "-1"}}},
        {20, "legorders", kAddsColumns, {{"inserttime", Text, "'00:00:00'"}}},
        {31, "legorders", kAddsColumns, {{"parentordersysid", Text, "'0'"}, {"parentorderref", Text, "'0'"},
                                         {"parentfrontid", Integer, "-1"}, {"parentsessionid", Integer, "-1"},
                                         {"batchId", Integer, "0"}}},
        {24, "ArOrderLegInfo", kAddsColumns, {{"IsCheck", Integer, "0"}, {"OrderRef", Text, "'0'"},
                                              {"FrontID", Integer, "0"}, {"SessionID", Integer, "0"}}},
        {31, "ArOrderLegInfo", kAddsColumns, {{"batchId", Integer, "0"}, {"bBatchFinish", Integer, "1"},
                                              {"VolTotalOrignal", Integer, "0"}}},
        {33, "GridStrategyOrderInfo", kAddsColumns, {{"IsSwapOrder", Integer, "0"}}},
        {30, "AlgorithmOrder", kAddsColumns, {{"StopTime", Text, "''"}, {"StatusMsgType", Integer, "0"}}},
        {33, "AlgorithmOrder", kAddsColumns, {{"IsSwapOrder", Integer, "0"}}},
        {43, "AlgorithmOrder", kAddsColumns, {{"InitialTime", Integer, "0"}, {"InitialOrderNum", Integer, "0"}}},
        {34, "AlgorithmOrderField", kAddsColumns, {{"IsEnLast", Integer, "0"}}},
        {43, "AlgorithmOrderSetData", kAddsColumns, {{"TWAPOrderType", Integer, "0"}}},
        {40, "HedgingStrategyOrderInfo", kAddsColumns, {{"AccountId2", Text, "''"}, {"nHuhuan", Integer, "0"}}},
        {42, "HedgingStrategyOrderInfo", kAddsColumns, {{"bIsTimeEnsure", Blob, "0"}, {"nEnsureTimes", Blob, "0"},
                                                        {"nTimeEnsureTick", Blob, "0"}, {"bIsPriceEnsure", Blob, "0"},
                                                        {"ndeviataionTick", Blob, "0"},
                                                        {"nPriceEnsureTick", Blob, "0"}}},
        {41, "ArbitrageInstrumentInfo", kAddsColumns, {{"UseAheadZone", Integer, "0"}, {"AheadZoneTick", Real, "0.00"},
                                                       {"UseFavourableArMDSpread", Integer, "0"},
                                                       {"FavourableArMDSpread", Real, "0.00"},
                                                       {"UseUnFavourableArMDTick", Integer, "0"},
                                                       {"UnFavourableArMDTick", Integer, "0"}}},

        // Leg record backfill (step 23).
        {23, "ArOrderLegInfo", kCreatesTable, {"ArID", "OrderID", "leg", "Offset", "hedge", "direct", "investorid",
                                               "ValidData"}},

        // Order status conversion (step 25).
        {25, "ArOrder", kAddsColumns, {{"OrderStatus", Integer, "0"}}},

        // Grid strategy order rebuild (step 28).
        {28, "GridStrategyOrder", kCreatesTable, {"StrategyOrderId", "CircleNum", "BuyVolue", "SellVolue", "LossVolue",
                                                  "Offset", "PriceType", "Instrument", "ArSetName", "bContinuous",
                                                  "TriggerType", "nMaxNum", "bOpen", "bLossClosePos", "bBeforeClose",
                                                  "bParker"}},
        {28, "GridStrategyOrderInfo", kCreatesTable, {"StrategyOrderId", "Id", "ArSetName", "AccountId", "Instrument",
                                                      "OrderOffset", "OrderHedge", "Status", "OrderPrice",
                                                      "OrderVolume", "CircleNum", "TradeVolume", "fComission",
                                                      "fProfit", "InsetOrderDate", "Offset", "BuyVolue", "SellVolue",
                                                      "PriceType", "LossVolue", "MsgDetail", "ValidDate"}},
        {28, "GridStrategyOrderPosData", kCreatesTable, {"StrategyOrderId", "Id", "AllTradeNum", "Tradenum",
                                                         "BuyTradeNum", "SellTradeNum", "BuyAvgPrice", "SellAvgPrice",
                                                         "BuyOpenNum", "SellOpenNum", "BuyCloseNum", "SellCloseNum",
                                                         "fComission", "fProfit", "ValidDate"}},
        {28, "GridStrategyArOrderDetail", kCreatesTable, {"StrategyOrderId", "Id", "ArID", "ArOrderId", "ValidDate"}},
        {28, "GridStrategyTradeDetail", kAddsColumns, {{"tradeidTwo", Text, "''"}, {"instrumentIdTwo", Text, "''"}}},

        // Combination definitions transfer (step 32).
        {32, "ArbitrageInstrumentInfo", kCreatesTable, {"CombInstrumentIdentify", "InstrumentID", "InstrumentName",
                                                        "ExchangeID", "ProductID", "InstrumentType",
                                                        "TradeContractCount", "QuoteContractCount", "PriceTick",
                                                        "PriceFormat", "nVolumeMultiple", "IsDeleted", "MainLeg",
                                                        "cmbsource", "defaultinsert", "fomula", "ticknum", "reorder",
                                                        "slip", "useslip", "aboveslipmod", "ensureaddtick",
                                                        "SendOrderType", "DeviationType", "StepLength", "CloseType",
                                                        "MarketNumRatio", "SingleLegMod", "SingleLegModSummary",
                                                        "VisibleType"}},
        {32, "ArbitrageInstrumentInfo", kAddsColumns, {{"UseWaitGFD", Integer, "0"}, {"WaitGFDTick", Integer, "0"},
                                                       {"LastOrderUseGFD", Integer, "0"},
                                                       {"GFDOrderType", Integer, "0"}, {"EnsureTiems", Integer, "20"}}},
        {32, "TradeContract", kCreatesTable, {"ID", "ParentId", "LegIndex", "Rate", "Direct", "Priority", "ordertype",
                                              "pricetype", "offset", "hedge", "tick"}},
        {32, "QuoteContract", kCreatesTable, {"ID", "ParentId", "LegIndex", "Rate", "Direct"}},
        {32, "ArOrder", kAddsColumns, {{"SendOrderType", Integer, "0"}, {"MainLeg", Integer, "0"},
                                       {"cmbsource", Integer, "0"}, {"reorder", Integer, "0"}, {"slip", Real, "0.0"},
                                       {"useslip", Integer, "0"}, {"InstrumentType", Integer, "0"},
                                       {"fomula", Text, "''"}, {"aboveslipmod", Integer, "0"},
                                       {"ensureaddtick", Integer, "0"}, {"UseWaitGFD", Integer, "0"},
                                       {"WaitGFDTick", Integer, "0"}, {"LastOrderUseGFD", Integer, "0"},
                                       {"GFDOrderType", Integer, "0"}, {"EnsureTiems", Integer, "20"}}},
        {32, "ArOrderLegInfo", kAddsColumns, {{"PriceType", Integer, "0"}, {"ContractTick", Integer, "0"},
                                              {"Rate", Real, nullptr}, {"OrderType", Integer, "0"}}},
    };
    return layout;
}

}  // namespace upgrade
