// libFuzzer target: arbitrary stored rows, and arbitrary failures of the
// statements sent, through the recording double into each of the eight
// procedures. Every statement a procedure composes must be one statement
// that the engine prepares against the tables the procedure works on, with
// nothing after it, no comment, and only whole stored values (or the fixed
// texts of its format) as literals; every cursor must be released; and
// standard error holds only the lines naming rows passed over for a NULL key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "chains/arbitrage/procedures.h"
#include "chains/common/step.h"
#include "chains/main/procedures.h"
#include "tests/fuzz/fuzzed_rows.h"
#include "tests/support/captured_console.h"
#include "tests/support/recording_db.h"
#include "tests/support/statement_check.h"

namespace {

using testing_db::RecordingDb;
using testing_db::StatementChecker;

// The tables each procedure meets, as the chains leave them before its step.
constexpr char kListColumns[] =
    "CREATE TABLE listcolumns(ID INTEGER PRIMARY KEY, LISTID integer, NAME varchar(64), BKCOLOR integer,"
    " TEXTCOLOR integer, FONTNAME varchar(32), FONTSIZE integer, WIDTH integer, IDX integer, ISVISIBLE integer,"
    " ISLOCKED integer, FONTWEIGHT integer, ALIGNMENT integer);";
// Here fomula, ticknum, reorder and the slip columns belong to arset and are not in
// ArbitrageInstrumentInfo, unlike in kMainCombinations. A statement that uses them on
// ArbitrageInstrumentInfo can be prepared only after an applied statement has added them.
constexpr char kCombinationSettings[] =
    "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER NOT NULL PRIMARY KEY,"
    " InstrumentID VARCHAR(128), InstrumentName VARCHAR(128), ExchangeID VARCHAR(9), ProductID VARCHAR(31),"
    " InstrumentType INTEGER, TradeContractCount INTEGER, QuoteContractCount INTEGER, PriceTick FLOAT,"
    " PriceFormat VARCHAR(8), nVolumeMultiple INTEGER, IsDeleted INTEGER DEFAULT 0 NOT NULL,"
    " MainLeg integer default 0, cmbsource integer default 0, defaultinsert integer default 0);"
    "CREATE TABLE EnsureOrderStrategy(BatchIndex INTEGER, AddTick INTEGER, WaitTime INTEGER, Times INTEGER);"
    "CREATE TABLE systemconfigs(ID INTEGER PRIMARY KEY, VALUE integer, MEMO varchar(128));"
    "CREATE TABLE arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument varchar(50),"
    " secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg integer,reorder integer,slip double,"
    " useslip integer, aboveslipmod integer, ensureaddtick integer, SendOrderType integer);"
    "CREATE TABLE TradeContract (ID INTEGER NOT NULL, ParentId INTEGER, LegIndex INTEGER, Rate FLOAT,"
    " Direct INTEGER, Priority INTEGER, ordertype integer, pricetype integer, offset integer, hedge integer,"
    " tick integer);"
    "CREATE TABLE panesconfig(ID INTEGER PRIMARY KEY, NAME varchar(64), VISIBLE integer, DOCKSIDE integer,"
    " DOCKINDEX integer, LISTIDS varchar(64));";
constexpr char kCombinationList[] = "CREATE TABLE CombInstrumentList(ID INTEGER, ShowIndex INTEGER);";
constexpr char kOrders[] =
    "CREATE TABLE ArOrder(ArId integer, id integer, InvestorId varchar(20), Offset varchar(10), LegNum integer,"
    " OrderStatusMsg varchar(64), ValidDate integer, Hedge VARCHAR(10), Hedge1 VARCHAR(10),"
    " AutoOffset integer default 0, investor2 varchar(20));";
constexpr char kGridOrders[] =
    "CREATE TABLE GridStrategyOrder(StrategyOrderId integer PRIMARY KEY,CircleNum integer,BuyVolue integer,"
    " SellVolue integer,LossVolue integer,Offset integer,PriceType integer,Hedge integer,AccountId varchar(100),"
    " Instrument varchar(128),ArSetName varchar(200),MsgDetail varchar(256),bContinuous integer,nMaxNum integer,"
    " TriggerType integer);"
    "CREATE TABLE GridStrategyOrderInfo(StrategyOrderId integer,Id integer,CircleNum integer,BuyVolue integer,"
    " SellVolue integer,Offset integer,PriceType integer,Hedge integer,bStop integer,AccountId varchar(100),"
    " Instrument varchar(128),ArSetName varchar(200),MsgDetail varchar(256),ValidDate integer,"
    " bContinuous integer,nMaxNum integer);"
    "CREATE TABLE GridStrategyOrderDetail(StrategyOrderId integer,Id integer,ref varchar(32),front integer,"
    " sessionId integer,ordersysId varchar(32),countId integer,instrumentId varchar(128),ValidDate integer);"
    "CREATE TABLE GridStrategyTradeDetail(StrategyOrderId integer,tradeid varchar(32),Id integer,ref varchar(32),"
    " front integer,sessionId integer,instrumentId varchar(128),countId integer,ValidDate integer);";
// Creates two tables that kCombinationSettings also creates, with more columns in
// ArbitrageInstrumentInfo. The two schemas do not clash, since each target has checkers of its
// own.
constexpr char kMainCombinations[] =
    "CREATE TABLE ArbitrageInstrumentInfo (CombInstrumentIdentify INTEGER NOT NULL PRIMARY KEY,"
    " InstrumentID VARCHAR(128), InstrumentName VARCHAR(128), ExchangeID VARCHAR(9), ProductID VARCHAR(31),"
    " InstrumentType INTEGER, TradeContractCount INTEGER, QuoteContractCount INTEGER, PriceTick FLOAT,"
    " PriceFormat VARCHAR(8), nVolumeMultiple INTEGER, IsDeleted INTEGER DEFAULT 0 NOT NULL, MainLeg integer,"
    " cmbsource integer, defaultinsert integer, fomula varchar(1024), ticknum integer, reorder integer,"
    " slip double, useslip integer, aboveslipmod integer, ensureaddtick integer, SendOrderType integer,"
    " DeviationType integer, StepLength double, CloseType integer, MarketNumRatio double, SingleLegMod integer,"
    " SingleLegModSummary integer, VisibleType integer);"
    "CREATE TABLE TradeContract (ID INTEGER NOT NULL, ParentId INTEGER, LegIndex INTEGER, Rate FLOAT,"
    " Direct INTEGER, Priority INTEGER, ordertype integer, pricetype integer, offset integer, hedge integer,"
    " tick integer);"
    "CREATE TABLE QuoteContract (ID INTEGER NOT NULL, ParentId INTEGER, LegIndex INTEGER, Rate FLOAT,"
    " Direct INTEGER);";
// ArOrder is the table of kOrders with OrderStatus added, and ArOrderLegInfo stands beside it. The
// one target that uses this schema has kMainCombinations on its main connection, so both of its
// checkers have tables to work on.
constexpr char kOrdersWithLegRecords[] =
    "CREATE TABLE ArOrder(ArId integer, id integer, InvestorId varchar(20), Offset varchar(10), LegNum integer,"
    " OrderStatusMsg varchar(64), ValidDate integer, Hedge VARCHAR(10), Hedge1 VARCHAR(10),"
    " AutoOffset integer default 0, investor2 varchar(20), OrderStatus int Default 0);"
    "CREATE TABLE ArOrderLegInfo(ArID integer,OrderID integer,leg integer,Offset integer,hedge integer,"
    " direct integer,investorid varchar(64),ValidData integer, IsCheck int Default 0,"
    " OrderRef VARCHAR(14) Default '0', FrontID int Default 0, SessionID int Default 0);";

// Holds a schema for each of the two connections, because a procedure is handed both at once.
struct Target {
    upgrade::Procedure procedure;
    const char* mainSchema;
    const char* arbitrageSchema;
};

// The index into this table is drawn from the input and is also the key to the cached baselines
// and checkers. Adding, removing or moving a row changes which procedure a saved input runs.
const Target kTargets[] = {
    {upgrade::InsertOrderListColumns, kListColumns, ""},
    {upgrade::CarryOverCombinationSettings, kCombinationSettings, ""},
    {upgrade::RebuildCombinationList, kCombinationList, ""},
    {upgrade::RemoveInstructionListColumn, kListColumns, ""},
    {upgrade::BackfillLegRecords, "", kOrders},
    {upgrade::ConvertOrderStatus, "", kOrders},
    {upgrade::RebuildGridStrategyOrders, "", kGridOrders},
    {upgrade::TransferCombinationDefinitions, kMainCombinations, kOrdersWithLegRecords},
};
constexpr size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

// What a procedure sends when every query gives no row and nothing fails:
// its fixed statements, and the fixed texts that its formats carry.
struct Baseline {
    // Compared as whole texts: a statement that differs in one byte counts as composed and goes
    // through Check.
    std::set<std::string> statements;
    // Passed to Check beside the stored texts, so that a literal of the format itself needs no
    // matching cell.
    std::set<std::string> literals;
};

// Kept apart by connection, because a statement must be prepared against the tables of the
// database it was sent to.
struct Checkers {
    std::unique_ptr<StatementChecker> main;
    std::unique_ptr<StatementChecker> arbitrage;
};

// Runs the procedure once for each target, on fresh connections with no rows or failures set up,
// and keeps the result for later inputs in the same process. The fuzz entry calls this before it
// captures the console, so what this extra run prints is not held against the input.
Baseline& BaselineOf(size_t target) {
    static Baseline baselines[kTargetCount];
    // A flag and not a test for emptiness, since a procedure that sends nothing would leave an
    // empty baseline and be run again for each input.
    static bool made[kTargetCount] = {};
    if (!made[target]) {
        testing_db::RecordingDatabases connections;
        kTargets[target].procedure(connections.databases);
        for (const std::string& statement : connections.log.Statements()) {
            baselines[target].statements.insert(statement);
            for (std::string& literal : testing_db::TokenizeStatement(statement).literals) {
                baselines[target].literals.insert(std::move(literal));
            }
        }
        made[target] = true;
    }
    return baselines[target];
}

// Builds a target's pair of checkers on first use and resets both on every call, so that
// statements applied for an earlier input do not shape the tables of this one. The returned
// reference is to shared state that the next call for the same target resets.
Checkers& CheckersOf(size_t target) {
    static Checkers checkers[kTargetCount];
    Checkers& c = checkers[target];
    // Testing main alone is enough, because the two checkers are created together.
    if (c.main == nullptr) {
        c.main = std::make_unique<StatementChecker>(kTargets[target].mainSchema);
        c.arbitrage = std::make_unique<StatementChecker>(kTargets[target].arbitrageSchema);
    }
    c.main->Reset();
    c.arbitrage->Reset();
    return c;
}

// Ends the process by abort, which libFuzzer reports as a crash, keeping the input that led to it.
// The statement is cut to 2000 bytes because a single stored text can run to 60000.
[[noreturn]] void Fail(const std::string& connection, const std::string& statement, const std::string& problem) {
    std::fprintf(stderr, "\ncomposed statement on %s: %s\n  %s\n", connection.c_str(), problem.c_str(),
                 statement.substr(0, 2000).c_str());
    std::abort();
}

}  // namespace

// libFuzzer calls this once before the first input, so the redirection holds for the whole run.
// Standard error is left alone, as Fail writes there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The procedures' reports of failed fixed statements are not wanted here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

// Runs one procedure to its end and judges its log afterwards. Checking has to wait, since the set
// of stored texts is complete only when the last query has been answered.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // An input without bytes gives 0, which is InsertOrderListColumns.
    const size_t target = data.ConsumeIntegralInRange<size_t>(0, kTargetCount - 1);
    const Baseline& baseline = BaselineOf(target);
    Checkers& checkers = CheckersOf(target);

    // The callbacks below hold references to rows and data, so both are declared before
    // connections and outlive it.
    fuzzing::FuzzedRows rows(data);
    testing_db::RecordingDatabases connections;
    for (RecordingDb* db : {&connections.main, &connections.arbitrage}) {
        // Rows and failures draw on the same bytes, in the order in which the procedure sends its
        // statements, so one input replays the same way. When the bytes run out, a query gets no
        // rows and the failure draw gives 0, which is below 32, so each later statement it is
        // asked about fails.
        db->RowsFrom([&rows](const std::string&) { return rows.Next(); });
        // One statement in eight fails, as a refused or locked one would.
        db->FailWhen([&data](const std::string&) { return data.ConsumeIntegral<uint8_t>() < 32; });
    }
    testing_db::CapturedConsole console;
    kTargets[target].procedure(connections.databases);
    // Static, so that the expression is compiled once and not for each input. The group may repeat
    // or be absent: empty output matches, and so does "Orders: 2 rows with no ID passed over" with
    // its line end, but a count of 0 does not.
    static const std::regex passedOver("([A-Za-z]+: [1-9][0-9]* rows? with no [A-Za-z]+ passed over\n)*");
    if (!std::regex_match(console.errors, passedOver)) Fail("either", console.errors, "standard error holds more");

    // Follows the order of sending, because a composed statement may depend on a table or column
    // that an earlier fixed statement made.
    for (const testing_db::Call& call : connections.log.calls) {
        if (call.operation != "Execute" && call.operation != "Query") continue;
        StatementChecker& checker = call.connection == "main" ? *checkers.main : *checkers.arbitrage;
        // Fixed statements are applied without a check, which keeps the checker's tables in step
        // with the procedure for the composed statements after them.
        if (baseline.statements.count(call.text) != 0) {
            checker.Apply(call.text);
            continue;
        }
        // The texts come from all rows made in this run, so a literal may stem from another query
        // or from the other connection. An empty answer means that no problem was found.
        const std::string problem = checker.Check(call.text, rows.texts(), baseline.literals);
        if (!problem.empty()) Fail(call.connection, call.text, problem);
    }
    // Both counts are read after the procedure has returned, so a cursor still open here was left
    // behind on one of its paths, possibly one taken after a failed statement.
    if (connections.main.openCursors() != 0 || connections.arbitrage.openCursors() != 0) {
        Fail("either", "", "a cursor was not released");
    }
    return 0;
}
