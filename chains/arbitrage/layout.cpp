// The arbitrage database's layout after steps 0 to 43: what each step
// creates or adds, the plain steps first, then the procedures. Step 28 moves
// step 26's GridStrategyOrder and GridStrategyOrderInfo (with step 27's
// TriggerType) to `_<table>_old_202101229` and creates both anew: its tables
// stand here in their place. Tables moved aside are no part of the layout.
#include "chains/arbitrage/arbitrage_chain.h"

namespace upgrade {

const Layout& ArbitrageDatabaseLayout() {
    static const Layout layout{
        // Main chain steps 32 and 33, through the main chain's arbitrage
        // connection.
        {32, "ArOrder", {"Hedge"}},
        {33, "ArOrder", {"Hedge1"}},

        // Arbitrage chain steps: tables created.
        {9, "ArPosdetail", {"ArID", "OrderID", "leg", "Instrument", "Direction", "Vol", "OrderSysID", "TraderID",
                            "price", "hedge", "OpenDate", "investorid"}},
        {9, "legorders", {"arid", "orderid", "nLeg", "ordersysid", "frontid", "sessionid", "orderref", "date",
                          "investorid", "source"}},
        {26, "GridStrategyOrderDetail", {"StrategyOrderId", "Id", "ref", "front", "sessionId", "ordersysId", "countId",
                                         "instrumentId", "ValidDate"}},
        {26, "GridStrategyTradeDetail", {"StrategyOrderId", "tradeid", "Id", "ref", "front", "sessionId",
                                         "instrumentId", "countId", "ValidDate"}},
        {29, "AlgorithmOrderSetData", {"ID", "AccountId", "TwOrUw", "UpNum", "DownNum", "TWAPtype", "TimeLength",
                                       "TimeInterval", "OrderNum", "MarketAddNum", "VWAPOrderNum", "VWAPEnsureTick",
                                       "VWAPEnsureNum", "CanCleAfterTimeOver", "ValidDate"}},
        {29, "AlgorithmOrderField", {"ID", "AccountId", "AlgotithmType", "FrontID", "SessionID", "OrderRef",
                                     "OrderSysID", "nEnsureID", "IsChangeOrder", "ValidDate"}},
        {29, "AlgorithmOrder", {"ID", "AccountId", "Instrument", "direct", "Offset", "priceType", "price", "ordernum",
                                "AlgotithmType", "RunStatus", "SurplusTime", "SurplusOrderNum", "LastMarkNum",
                                "VWAPAlreadyInsetNum", "CurcleSurplusTime", "InsertTime", "ValidDate"}},
        {36, "HedgingStrategyOrderInfo", {"Id", "nOrderStatus", "AccountId", "Instrument", "Dirtion", "Offset",
                                          "Hedge", "fprice", "TotalVol", "SingleTotalVol", "Vol", "BuyTradeNum",
                                          "SellTradeNum", "PriceType", "TriggerVol", "fTotalSpread", "szparameter",
                                          "MsgDetail", "BeginTime", "EndTime", "UpdateTime", "ValidDate", "bC5mins",
                                          "bIsStop"}},
        {36, "HedgingStrategyOrderDetail", {"Id", "Ishead", "ref", "front", "sessionId", "ordersysId", "countId",
                                            "instrumentId", "nleg", "reqAction", "tradeid", "OrderID", "AccountId",
                                            "ValidDate"}},
        {36, "HedgingStrategyTradeDetail", {"Id", "tradeid", "ref", "instrumentId", "countId", "nleg", "ordersysId",
                                            "Dirtion", "instrumentId2", "tradeid2", "fprice", "AccountId",
                                            "ValidDate"}},
        {39, "HedgingStrategyArTrade", {"Id", "Newtradeid", "tradeid", "instrumentId", "countId", "nleg",
                                        "ordersysId", "AccountId", "ValidDate"}},
        {39, "GridStrategyArTrade", {"StrategyOrderId", "Newtradeid", "tradeid", "Id", "instrumentId", "countId",
                                     "ValidDate"}},
        // Arbitrage chain steps: columns added.
        {1, "arpos", {"date"}},
        {2, "arpos", {"orderid"}},
        {3, "arpos", {"direction"}},
        {4, "ArLegOrder", {"ValidDate"}},
        {6, "ArLegOrder", {"cancelpos"}},
        {7, "ArLegOrder", {"TotalPirce", "TotalVolume"}},
        {5, "ArOrder", {"detail"}},
        {7, "ArOrder", {"TradeSpread"}},
        {8, "ArOrder", {"fixvol"}},
        {10, "ArOrder", {"UpdateTime"}},
        {11, "ArOrder", {"trigertype", "trigerpricetype"}},
        {13, "ArOrder", {"GroupName"}},
        {14, "ArOrder", {"insertDate", "UpdateDate"}},
        {15, "ArOrder", {"AutoOffset"}},
        {17, "ArOrder", {"OldVolume"}},
        {18, "ArOrder", {"investor2"}},
        {19, "ArOrder", {"InsertDateGL", "UpdateDateGL"}},
        {22, "ArOrder", {"Offset1"}},
        {31, "ArOrder", {"SingleLegMod", "SingleLegModSummary", "OrderRef", "FrontID", "Session"}},
        {35, "ArOrder", {"OverheadInfo"}},
        {37, "ArOrder", {"IntervalTime"}},
        {38, "ArOrder", {"Instructionid"}},
        {41, "ArOrder", {"UseAheadZone", "AheadZone", "UseFavourableArMDSpread", "FavourableArMDSpread",
                         "UseUnFavourableArMDTick", "UnFavourableArMDTick"}},
        {16, "legorders", {"status", "action"}},
        {20, "legorders", {"inserttime"}},
        {31, "legorders", {"parentordersysid", "parentorderref", "parentfrontid", "parentsessionid", "batchId"}},
        {24, "ArOrderLegInfo", {"IsCheck", "OrderRef", "FrontID", "SessionID"}},
        {31, "ArOrderLegInfo", {"batchId", "bBatchFinish", "VolTotalOrignal"}},
        {33, "GridStrategyOrderInfo", {"IsSwapOrder"}},
        {30, "AlgorithmOrder", {"StopTime", "StatusMsgType"}},
        {33, "AlgorithmOrder", {"IsSwapOrder"}},
        {43, "AlgorithmOrder", {"InitialTime", "InitialOrderNum"}},
        {34, "AlgorithmOrderField", {"IsEnLast"}},
        {43, "AlgorithmOrderSetData", {"TWAPOrderType"}},
        {40, "HedgingStrategyOrderInfo", {"AccountId2", "nHuhuan"}},
        {42, "HedgingStrategyOrderInfo", {"bIsTimeEnsure", "nEnsureTimes", "nTimeEnsureTick", "bIsPriceEnsure",
                                          "ndeviataionTick", "nPriceEnsureTick"}},
        {41, "ArbitrageInstrumentInfo", {"UseAheadZone", "AheadZoneTick", "UseFavourableArMDSpread",
                                         "FavourableArMDSpread", "UseUnFavourableArMDTick", "UnFavourableArMDTick"}},

        // Leg record backfill (step 23).
        {23, "ArOrderLegInfo", {"ArID", "OrderID", "leg", "Offset", "hedge", "direct", "investorid", "ValidData"}},

        // Order status conversion (step 25).
        {25, "ArOrder", {"OrderStatus"}},

        // Grid strategy order rebuild (step 28).
        {28, "GridStrategyOrder", {"StrategyOrderId", "CircleNum", "BuyVolue", "SellVolue", "LossVolue", "Offset",
                                   "PriceType", "Instrument", "ArSetName", "bContinuous", "TriggerType", "nMaxNum",
                                   "bOpen", "bLossClosePos", "bBeforeClose", "bParker"}},
        {28, "GridStrategyOrderInfo", {"StrategyOrderId", "Id", "ArSetName", "AccountId", "Instrument", "OrderOffset",
                                       "OrderHedge", "Status", "OrderPrice", "OrderVolume", "CircleNum",
                                       "TradeVolume", "fComission", "fProfit", "InsetOrderDate", "Offset",
                                       "BuyVolue", "SellVolue", "PriceType", "LossVolue", "MsgDetail", "ValidDate"}},
        {28, "GridStrategyOrderPosData", {"StrategyOrderId", "Id", "AllTradeNum", "Tradenum", "BuyTradeNum",
                                          "SellTradeNum", "BuyAvgPrice", "SellAvgPrice", "BuyOpenNum", "SellOpenNum",
                                          "BuyCloseNum", "SellCloseNum", "fComission", "fProfit", "ValidDate"}},
        {28, "GridStrategyArOrderDetail", {"StrategyOrderId", "Id", "ArID", "ArOrderId", "ValidDate"}},
        {28, "GridStrategyTradeDetail", {"tradeidTwo", "instrumentIdTwo"}},

        // Combination definitions transfer (step 32).
        {32, "ArbitrageInstrumentInfo", {"CombInstrumentIdentify", "InstrumentID", "InstrumentName", "ExchangeID",
                                         "ProductID", "InstrumentType", "TradeContractCount", "QuoteContractCount",
                                         "PriceTick", "PriceFormat", "nVolumeMultiple", "IsDeleted", "MainLeg",
                                         "cmbsource", "defaultinsert", "fomula", "ticknum", "reorder", "slip",
                                         "useslip", "aboveslipmod", "ensureaddtick", "SendOrderType",
                                         "DeviationType", "StepLength", "CloseType", "MarketNumRatio",
                                         "SingleLegMod", "SingleLegModSummary", "VisibleType"}},
        {32, "ArbitrageInstrumentInfo", {"UseWaitGFD", "WaitGFDTick", "LastOrderUseGFD", "GFDOrderType",
                                         "EnsureTiems"}},
        {32, "TradeContract", {"ID", "ParentId", "LegIndex", "Rate", "Direct", "Priority", "ordertype", "pricetype",
                               "offset", "hedge", "tick"}},
        {32, "QuoteContract", {"ID", "ParentId", "LegIndex", "Rate", "Direct"}},
        {32, "ArOrder", {"SendOrderType", "MainLeg", "cmbsource", "reorder", "slip", "useslip", "InstrumentType",
                         "fomula", "aboveslipmod", "ensureaddtick", "UseWaitGFD", "WaitGFDTick", "LastOrderUseGFD",
                         "GFDOrderType", "EnsureTiems"}},
        {32, "ArOrderLegInfo", {"PriceType", "ContractTick", "Rate", "OrderType"}},
    };
    return layout;
}

}  // namespace upgrade
