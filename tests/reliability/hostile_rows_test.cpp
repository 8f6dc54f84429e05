// Runs of the tool over stored rows that a careless composition would
// mishandle: quotes, percent signs, backslashes, semicolons followed by SQL,
// bytes that are not GBK, long texts, NULL in every column a procedure reads,
// integers at the ends of the 32-bit range, huge and non-finite doubles.
// Every such value arrives where its procedure puts it, whole and unchanged;
// no statement fails that does not fail without these rows; a row whose key
// an update would match on is NULL is passed over and named; and every
// statement sent is one statement, with no comment and no open quote.
// Under the sanitizer build the same runs also show no memory or undefined
// behaviour fault.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/statement_check.h"

namespace {

namespace fs = std::filesystem;
using reliability::InsertRow;
using reliability::LoggedStatement;
using reliability::SelectRows;
using testing_db::Cell;
using testing_db::Gbk;
using testing_db::Null;
using testing_db::Row;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Texts that end a literal, start a comment or a second statement, read as
// printf conversions, are not GBK, or are long.
const std::vector<std::string>& HostileTexts() {
    static const std::vector<std::string> texts = {
        "O'Brien",
        "''",
        "\"double\" quoted",
        "100%d%s%n%%",
        "back\\slash\\",
        "x'; delete from ArOrder; --",
        "a;b; drop table listcolumns",
        "' or '1'='1",
        "/* open comment",
        "\x81",             // a GBK lead byte with nothing after it
        "\x81'\xfe\xff",    // a lead byte before a quote
        "\x01\x02\x7f\x80\xff binary",
        std::string(10000, 'L'),
        std::string(5000, '\'') + "end",
    };
    return texts;
}

const std::string& Hostile(size_t i) { return HostileTexts()[i % HostileTexts().size()]; }

// The tables and columns that the hostile rows need before the run, made
// alike in the run without them: the settings by combination name, which
// the main chain would create, and the order columns that the main chain and
// the early arbitrage steps add.
void PrepareMain(const fs::path& main) {
    testing_db::ExecuteOn(main,
                          "create table arset(ID integer,name varchar(50),fomula varchar(100),firstinstrument "
                          "varchar(50),secondinstrument varchar(50),ratio varchar(20),ticknum integer,mainleg "
                          "integer,reorder integer,slip double,useslip integer,aboveslipmod integer default 0,"
                          "ensureaddtick integer default 0,SendOrderType integer default 0);");
}

void PrepareOrders(const fs::path& arbitrage) {
    // As the steps add them, defaults and all.
    for (const char* column : {"Hedge VARCHAR(10) Default '1'", "Hedge1 VARCHAR(10) Default '1'",
                               "investor2 varchar(20) default '-'", "AutoOffset integer default 0"}) {
        testing_db::ExecuteOn(arbitrage, std::string("alter table ArOrder add ") + column + ";");
    }
}

void PrepareNothing(const fs::path&) {}

// Hostile rows in every table a procedure of the main chain reads, and in
// the combination tables that arbitrage step 32 copies; step 145 gives the
// combinations settings from `arset` by name.
void AddHostileMainRows(const fs::path& main) {
    const int64_t combinations[] = {40, 41, kMax, kMin};
    const double ticks[] = {1e308, kInfinity, -kInfinity, 0.2};
    for (size_t i = 0; i < 4; ++i) {
        InsertRow(main, "ArbitrageInstrumentInfo",
                  {{"CombInstrumentIdentify", combinations[i]}, {"InstrumentID", Hostile(4 * i)},
                   {"InstrumentName", Hostile(4 * i + 1)}, {"ExchangeID", Hostile(4 * i + 2)},
                   {"ProductID", Hostile(4 * i + 3)}, {"InstrumentType", kMax}, {"TradeContractCount", kMin},
                   {"QuoteContractCount", Null}, {"PriceTick", ticks[i]}, {"PriceFormat", Hostile(i + 5)},
                   {"nVolumeMultiple", Null}, {"IsDeleted", int64_t{0}}});
        InsertRow(main, "arset",
                  {{"name", Hostile(4 * i + 1)}, {"fomula", Hostile(i + 7)}, {"ticknum", kMin}, {"reorder", kMax},
                   {"slip", ticks[3 - i]}, {"useslip", Null}, {"aboveslipmod", kMax}, {"ensureaddtick", kMin},
                   {"SendOrderType", int64_t{2}}});
        InsertRow(main, "TradeContract",
                  {{"ID", combinations[(i + 1) % 4]}, {"ParentId", combinations[i]}, {"LegIndex", kMax},
                   {"Rate", ticks[i]}, {"Direct", kMin}, {"Priority", Null}});
        InsertRow(main, "QuoteContract",
                  {{"ID", combinations[(i + 2) % 4]}, {"ParentId", combinations[i]}, {"LegIndex", kMin},
                   {"Rate", ticks[3 - i]}, {"Direct", Null}});
        InsertRow(main, "CombInstrumentList", {{"ID", combinations[i]}, {"ShowIndex", combinations[3 - i]}});
    }
    InsertRow(main, "arset", {{"name", Null}});
    InsertRow(main, "TradeContract", {{"ID", int64_t{7}}});
    InsertRow(main, "QuoteContract", {{"ID", int64_t{7}}});
    InsertRow(main, "CombInstrumentList", {{"ID", Null}});
    testing_db::ExecuteOn(main, "update EnsureOrderStrategy set AddTick = -2147483648 where BatchIndex = 1;");
    testing_db::ExecuteOn(main, "update systemconfigs set VALUE = 2147483647 where ID = 58;");

    // Columns of the lists whose layouts steps 92 and 195 rewrite.
    for (const int64_t list : {117, 128}) {
        const int64_t positions[] = {7, 30, kMax, kMin, 3};
        for (size_t i = 0; i < 5; ++i) {
            InsertRow(main, "listcolumns", {{"LISTID", list}, {"NAME", Hostile(i + 2 * list)}, {"IDX", positions[i]}});
        }
        InsertRow(main, "listcolumns", {{"LISTID", list}});
    }
}

// Orders with hostile accounts, flags and status texts.
void AddHostileOrders(const fs::path& arbitrage) {
    const int64_t combinations[] = {40, 41, kMax, kMin};
    for (size_t i = 0; i < 4; ++i) {
        InsertRow(arbitrage, "ArOrder",
                  {{"ArId", combinations[i]}, {"id", i % 2 == 0 ? kMax : kMin}, {"InvestorId", Hostile(3 * i)},
                   {"Offset", Hostile(i + 9)}, {"LegNum", kMax}, {"OrderStatusMsg", Gbk("全部触发") + Hostile(i)},
                   {"ValidDate", kMin}, {"Hedge", Hostile(i + 10)}, {"Hedge1", std::string()},
                   {"investor2", Hostile(3 * i + 1)}, {"AutoOffset", int64_t{i == 1 ? 1 : kMax}}});
    }
    InsertRow(arbitrage, "ArOrder", {{"ArId", Null}});
}

// Grid strategy orders with hostile instruments and set names.
void AddHostileGridOrders(const fs::path& arbitrage) {
    const int64_t strategies[] = {kMax, kMin, 100, 101};
    for (size_t i = 0; i < 4; ++i) {
        InsertRow(arbitrage, "GridStrategyOrder",
                  {{"StrategyOrderId", strategies[i]}, {"CircleNum", kMin}, {"BuyVolue", kMax},
                   {"Instrument", Hostile(2 * i + 3)}, {"ArSetName", Hostile(2 * i + 4)}, {"AccountId", Hostile(i)},
                   {"bContinuous", Null}, {"TriggerType", kMax}});
    }
    InsertRow(arbitrage, "GridStrategyOrder", {{"StrategyOrderId", int64_t{102}}});
}

struct Scenario {
    const char* name;
    const char* arbitrageFixture;
    void (*prepareArbitrage)(const fs::path& arbitrage);
    void (*addArbitrageRows)(const fs::path& arbitrage);
    // The lines of the rows passed over for a NULL key, before the verdict.
    const char* passedOver;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

struct LoggedRun {
    testing_db::ToolRun tool;
    std::vector<LoggedStatement> statements;
};

LoggedRun RunOn(const fs::path& directory) {
    LoggedRun run;
    run.tool = reliability::RunInterruptible(directory, directory / "statements.log", 0);
    run.statements = reliability::ReadStatementLog(directory / "statements.log");
    return run;
}

std::multiset<std::string> Failed(const LoggedRun& run) {
    std::multiset<std::string> failed;
    for (const LoggedStatement& statement : run.statements) {
        if (statement.result != 0) failed.insert(statement.text);
    }
    return failed;
}

std::string Text(const Cell& cell) {
    const auto* text = std::get_if<std::string>(&cell);
    return text != nullptr ? *text : "<not a text>";
}

class HostileRowsTest : public testing::TestWithParam<Scenario> {
protected:
    // The same databases without the hostile rows, and with them.
    void SetUp() override {
        for (const bool hostile : {false, true}) {
            ScratchDirectory& dir = hostile ? hostileDir_ : plainDir_;
            testing_db::BuildDatabase(dir / kMainFile, "main_v30");
            testing_db::BuildDatabase(dir / kArbitrageFile, GetParam().arbitrageFixture);
            PrepareMain(dir / kMainFile);
            GetParam().prepareArbitrage(dir / kArbitrageFile);
            if (hostile) {
                AddHostileMainRows(dir / kMainFile);
                GetParam().addArbitrageRows(dir / kArbitrageFile);
            }
        }
        mainBefore_ = SelectRows(hostileDir_ / kMainFile, "select * from ArbitrageInstrumentInfo order by 1;");
        listsBefore_ = SelectRows(hostileDir_ / kMainFile,
                                  "select LISTID,NAME,IDX from listcolumns where LISTID in (117,128) order by ID;");
        ordersBefore_ = SelectRows(hostileDir_ / kArbitrageFile,
                                   "select ArId,id,InvestorId,investor2,OrderStatusMsg from ArOrder;");
        gridBefore_ = GetParam().addArbitrageRows == AddHostileGridOrders
                          ? SelectRows(hostileDir_ / kArbitrageFile,
                                       "select StrategyOrderId,Instrument,ArSetName from GridStrategyOrder;")
                          : std::vector<Row>{};
        plain_ = RunOn(plainDir_.path());
        hostile_ = RunOn(hostileDir_.path());
    }

    ScratchDirectory plainDir_, hostileDir_;
    std::vector<Row> mainBefore_, listsBefore_, ordersBefore_, gridBefore_;
    LoggedRun plain_, hostile_;
};

TEST_P(HostileRowsTest, RunEndsCleanlyWithEveryStatementWhole) {
    ASSERT_EQ(hostile_.tool.signal, 0) << hostile_.tool.errors;
    EXPECT_EQ(hostile_.tool.exitStatus, 0) << hostile_.tool.errors;
    const std::string errors = testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(hostile_.tool.errors));
    const std::string passedOver = GetParam().passedOver;
    ASSERT_EQ(errors.substr(0, passedOver.size()), passedOver) << hostile_.tool.errors;
    EXPECT_TRUE(reliability::OnlyACompleteVerdict(errors.substr(passedOver.size()))) << hostile_.tool.errors;
    for (const char* file : {kMainFile, kArbitrageFile}) {
        EXPECT_EQ(reliability::IntegrityCheck(hostileDir_ / file), "ok") << file;
    }
    for (const LoggedStatement& statement : hostile_.statements) {
        const testing_db::StatementTokens tokens = testing_db::TokenizeStatement(statement.text);
        EXPECT_FALSE(tokens.unterminated) << statement.text.substr(0, 300);
        EXPECT_FALSE(tokens.comment) << statement.text.substr(0, 300);
    }
    // Failures are those of the same run without the hostile rows. A
    // transaction statement fails as often as the procedures nest them,
    // which more rows make more often.
    const std::multiset<std::string> expected = Failed(plain_);
    const std::multiset<std::string> failures = Failed(hostile_);
    for (auto failed = failures.begin(); failed != failures.end(); failed = failures.upper_bound(*failed)) {
        if (*failed == "Begin Transaction;" || *failed == "Commit Transaction;" ||
            *failed == "Rollback Transaction;") {
            continue;
        }
        EXPECT_LE(failures.count(*failed), expected.count(*failed))
            << "refused only with the hostile rows: " << failed->substr(0, 300);
    }
    std::cout << GetParam().name << ": " << hostile_.statements.size() << " statements, "
              << Failed(hostile_).size() << " failed (" << Failed(plain_).size() << " without the hostile rows)\n";
}

TEST_P(HostileRowsTest, CombinationsArriveWhole) {
    const auto copies = SelectRows(hostileDir_ / kArbitrageFile,
                                   "select CombInstrumentIdentify,InstrumentID,InstrumentName,ExchangeID,ProductID,"
                                   "InstrumentType,TradeContractCount,PriceTick,PriceFormat from "
                                   "ArbitrageInstrumentInfo order by 1;");
    std::map<int64_t, Row> byIdentifier;
    for (const Row& copy : copies) byIdentifier[std::get<int64_t>(copy[0])] = copy;
    for (const Row& original : mainBefore_) {
        const int64_t identifier = std::get<int64_t>(original[0]);
        SCOPED_TRACE("combination " + std::to_string(identifier));
        ASSERT_EQ(byIdentifier.count(identifier), 1u) << "not copied";
        const Row& copy = byIdentifier[identifier];
        for (size_t column = 1; column <= 4; ++column) EXPECT_EQ(copy[column], original[column]) << "column " << column;
        EXPECT_EQ(copy[5], original[5]);
        EXPECT_EQ(copy[6], original[6]);
        EXPECT_EQ(copy[8], original[9]);
        const double tick = std::get<double>(original[8]);
        // Written with six decimals: what an infinite or huge tick reads back as.
        if (std::isinf(tick) || tick > 1e300) {
            EXPECT_EQ(copy[7], original[8]);
        }
    }
    // The legs: as many as in the main database, each with its rate.
    const auto mainLegs = SelectRows(hostileDir_ / kMainFile, "select ID,ParentId,LegIndex,Rate from TradeContract order by 1,2,3;");
    const auto legs = SelectRows(hostileDir_ / kArbitrageFile, "select ID,ParentId,LegIndex,Rate from TradeContract order by 1,2,3;");
    EXPECT_EQ(legs.size(), mainLegs.size());
    for (size_t i = 0; i < std::min(legs.size(), mainLegs.size()); ++i) {
        // An integer column that is NULL is read, and written, as 0.
        for (size_t column = 0; column < 3; ++column) {
            const Cell& original = mainLegs[i][column];
            EXPECT_EQ(legs[i][column], std::holds_alternative<std::monostate>(original) ? Cell(int64_t{0}) : original);
        }
        if (const auto* rate = std::get_if<double>(&mainLegs[i][3]); rate != nullptr && std::isinf(*rate)) {
            EXPECT_EQ(legs[i][3], mainLegs[i][3]);
        }
    }
    // The settings carried over from `arset` by name: each combination named
    // in it has that row's formula, and only that one.
    const auto settings = SelectRows(hostileDir_ / kMainFile,
                                     "select InstrumentName,fomula from ArbitrageInstrumentInfo where "
                                     "CombInstrumentIdentify in (40,41,2147483647,-2147483648) order by 1;");
    const auto named = SelectRows(hostileDir_ / kMainFile, "select name,fomula from arset where name is not null;");
    std::map<std::string, Cell> formulaByName;
    for (const Row& row : named) formulaByName.emplace(Text(row[0]), row[1]);
    for (const Row& row : settings) EXPECT_EQ(row[1], formulaByName.at(Text(row[0]))) << Text(row[0]).substr(0, 40);
}

TEST_P(HostileRowsTest, ListColumnsMoveAndKeepTheirNames) {
    const auto after = SelectRows(hostileDir_ / kMainFile,
                                  "select LISTID,NAME,IDX from listcolumns where LISTID in (117,128) order by ID;");
    // Every hostile name is still there, once, in its list, moved as any
    // other column: 2 on in list 117 from its price column on, 1 back in
    // list 128 behind the instruction column.
    const std::set<std::string> hostile(HostileTexts().begin(), HostileTexts().end());
    for (const Row& before : listsBefore_) {
        if (!std::holds_alternative<std::string>(before[1]) || hostile.count(Text(before[1])) == 0) continue;
        const int64_t list = std::get<int64_t>(before[0]);
        const int64_t was = std::get<int64_t>(before[2]);
        std::vector<Cell> positions;
        for (const Row& row : after) {
            if (row[0] == before[0] && row[1] == before[1]) positions.push_back(row[2]);
        }
        const int64_t expected = list == 117 ? (was >= 5 ? was + 2 : was) : (was > 8 ? was - 1 : was);
        EXPECT_EQ(positions, std::vector<Cell>{Cell(expected)})
            << "list " << list << ", column " << Text(before[1]).substr(0, 40);
    }
}

// The checks that only one sample pair's rows can show: the leg records are
// made again only from the initial pair's orders, grid orders are rebuilt
// only from the older pair's.
class HostileOrdersTest : public HostileRowsTest {};
class HostileGridOrdersTest : public HostileRowsTest {};

TEST_P(HostileOrdersTest, OrdersKeepTheirAccountsAndTexts) {
    for (const Row& order : ordersBefore_) {
        if (!std::holds_alternative<int64_t>(order[0])) continue;
        const std::string where = " where ArID = " + std::to_string(std::get<int64_t>(order[0])) +
                                  " and OrderID = " + std::to_string(std::get<int64_t>(order[1]));
        const auto legs = SelectRows(hostileDir_ / kArbitrageFile,
                                     "select leg,investorid from ArOrderLegInfo" + where + " order by leg;");
        ASSERT_EQ(legs.size(), 2u) << where;
        EXPECT_EQ(legs[0][1], order[2]) << where;
        EXPECT_EQ(legs[1][1], order[3]) << where;
    }
    // A status text that only begins with a known one is no known status.
    const auto statuses = SelectRows(hostileDir_ / kArbitrageFile,
                                     "select OrderStatus from ArOrder where ArId in (40,41,2147483647,-2147483648);");
    ASSERT_EQ(statuses.size(), 4u);
    for (const Row& status : statuses) EXPECT_EQ(status[0], Cell(int64_t{53}));
}

TEST_P(HostileGridOrdersTest, GridOrdersKeepTheirTexts) {
    const auto rebuilt = SelectRows(hostileDir_ / kArbitrageFile,
                                    "select StrategyOrderId,Instrument,ArSetName from GridStrategyOrder;");
    std::set<Row> copies(rebuilt.begin(), rebuilt.end());
    std::set<Cell> instruments;
    for (const Row& row : rebuilt) instruments.insert(row[1]);
    for (const Row& original : gridBefore_) {
        // One order per instrument: each instrument is there, and every copy
        // is one of the stored orders as it was.
        EXPECT_EQ(instruments.count(original[1]), 1u) << Text(original[1]).substr(0, 40);
    }
    std::set<Row> originals(gridBefore_.begin(), gridBefore_.end());
    for (const Row& copy : rebuilt) EXPECT_EQ(originals.count(copy), 1u) << Text(copy[1]).substr(0, 40);
}

// The settings row with no name (step 145), the order with no ArId (step 25)
// and the trade leg with no ParentId (step 32).
const Scenario kOrders{"orders", "arbitrage_initial", PrepareOrders, AddHostileOrders,
                       "arset: 1 row with no name passed over\n"
                       "ArOrder: 1 row with no ArId passed over\n"
                       "TradeContract: 1 row with no ParentId passed over\n"};
const Scenario kGridOrders{"grid", "arbitrage_v28", PrepareNothing, AddHostileGridOrders,
                           "arset: 1 row with no name passed over\n"
                           "TradeContract: 1 row with no ParentId passed over\n"};
std::string ScenarioName(const testing::TestParamInfo<Scenario>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Samples, HostileRowsTest, testing::Values(kOrders, kGridOrders), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Samples, HostileOrdersTest, testing::Values(kOrders), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Samples, HostileGridOrdersTest, testing::Values(kGridOrders), ScenarioName);

}  // namespace
