// dbupgrade --status on real files through the interrupting library's
// statement log: the exact report for each state a support engineer meets,
// and in every case both files byte for byte as they were, no file created
// and nothing sent but queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::Gbk;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";

// The queries the report may send, besides "pragma table_info('NAME');" for
// each table of the layout there.
const std::set<std::string> kQueries = {
    "pragma quick_check;",
    "select name from sqlite_master where type='table';",
    "select dbversion,productver from verinfo;",
    "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';",
    "select ver from verInfo where idx=0;",
    "select count(*) from sqlite_master where name='arpos';",
};

// Makes a database from nothing but SQL: first an empty file, then each statement in turn.
// ASSERT_EQ returns from this helper alone, so after a failed statement the rest are left out, the
// failure is recorded and the caller still goes on with a half-built file.
void Build(const fs::path& file, const std::vector<std::string>& statements) {
    // SQLite takes a file of zero length for an empty database, so the statements find no table
    // there; opening the stream also truncates a file of that name.
    std::ofstream(file).close();
    for (const std::string& statement : statements) ASSERT_EQ(testing_db::ExecuteOn(file, statement), 0) << statement;
}

// A main database with a version table and nothing else, so the report has to count each table of
// the layout as lacking. The product version goes in as GBK bytes, the encoding in which the test
// also expects the report.
void MainAt(const fs::path& dir, int version) {
    Build(dir / kMainFile, {"create table verinfo(dbversion integer, productver varchar(64));",
                            "insert into verinfo values(" + std::to_string(version) + ",'" + Gbk("客户端 4.1") + "');"});
}

// The arbitrage counterpart keeps its version in the row with idx 0, the row that the version
// query in kQueries asks for; a row under another idx would not be found by it.
void ArbitrageAt(const fs::path& dir, int version) {
    Build(dir / kArbitrageFile, {"create table verInfo(idx integer PRIMARY KEY,ver integer);",
                                 "insert into verInfo values(0," + std::to_string(version) + ");"});
}

// 4096 bytes of 'x' have no SQLite header, so the file is there and can be opened, but the engine
// refuses the first query on it.
void NotADatabase(const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(4096, 'x'); }

// The date and time of the last run's header in dbupgrade.log.
std::string LastRunStarted(const fs::path& dir) {
    // The log needs a name of its own here: the regex iterators below point into this string and
    // would dangle on a temporary.
    const std::string log = reliability::ReadBytes(dir / "dbupgrade.log");
    // The record separator \x1e ties the match to the start of a record, and [^\n]* keeps it
    // within the header's line, so text printed by a run is not taken for a header. Static, so
    // that the pattern is compiled once.
    static const std::regex header(R"(\x1e\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] dbupgrade [^\n]* started: )");
    std::string started;
    // Each match overwrites the one before, which leaves the last header's time after the loop.
    for (auto match = std::sregex_iterator(log.begin(), log.end(), header); match != std::sregex_iterator(); ++match) {
        started = (*match)[1];
    }
    // Empty when the log holds no header; the expected report then has a gap where the time
    // belongs and the comparison fails.
    return started;
}

// The step count is the sum of the ranges: 31-127 is 97 steps and 129-200 is 72, together 169,
// with 128 left out. The databases without a version row expect the same ranges, so 31 is where a
// plain run starts there too.
constexpr char kSamplesMain[] =
    "vemradb.dat (main database)\n"
    "  stored version 30, product version 期货套利客户端 3.0.2\n"
    "  this tool brings it to 201\n"
    "  a plain run sends 169 steps: 31-127, 129-200\n"
    "  lacks 113 of the tables and columns this tool brings it to (a run adds them)\n";
// With no version table the steps start at 0, so 0-43 makes 44 steps and the version reached is
// one above the last step.
constexpr char kSamplesArbitrage[] =
    "VarUruzuvozi.dat (arbitrage database)\n"
    "  no version table yet (a run creates it)\n"
    "  this tool brings it to 44\n"
    "  a plain run sends 44 steps: 0-43\n"
    "  lacks 72 of the tables and columns this tool brings it to (a run adds them)\n";
// The product version is the one from before the upgrade: a run raises the stored version and
// leaves this text alone.
constexpr char kUpgradedMain[] =
    "vemradb.dat (main database)\n"
    "  stored version 201, product version 期货套利客户端 3.0.2\n"
    "  this tool brings it to 201\n"
    "  a plain run sends no step\n"
    "  holds every table and column this tool brings it to\n";
constexpr char kUpgradedArbitrage[] =
    "VarUruzuvozi.dat (arbitrage database)\n"
    "  stored version 44\n"
    "  this tool brings it to 44\n"
    "  a plain run sends no step\n"
    "  holds every table and column this tool brings it to\n";
// A file of the final version or above that holds only its version table.
constexpr char kMainLacksAll[] =
    "  warning: lacks trigerrisk, OrderSource, instrumentKey, TriggeredLossProfitOrder, TriggeredTriggerOrder, "
    "Optionpricingmodel, QUICKINSERTORDER, LOSSPROFITORDER, LOSSPROFITCONFIG, TriggerOrder, parkedorder, LISTS, "
    "BatchOrderGroupList, MultiAccount, INSTRUMENT, INSTRUMENTMARGIN, INSTRUMENTCOMMISSION, SerTrigerDel, "
    "SuperPriceInfo, GroupUnTradeOrderInfo, BigUnilateralTime, arset, InsertViewBtn, InstrumentSelf, SynchroAccount, "
    "CounterAddress, MainTradeInstrument, ArbitrageInstrumentInfo, INSTRUMENTLIST, TradeContract, SingleAccount, "
    "SyncRelationship, AlgorithmSetData, CloudAccountData, CloudServerAddress, GradientSweepSetData, "
    "BatchOrderDefaultData, BatchOrderGroupDetail, INSTRUMENTGROUP, CombInstrumentList, ARINSTRUMENTGROUP: a plain "
    "run sends no step that adds them; dbupgrade 31 sends the steps from 31 on again, or dbupgrade --restore puts a "
    "backup back\n";
// Names 23 tables, the number the case with empty version tables expects as a count. The closing
// advice differs from the main database's: neither sending steps again nor restoring a backup is
// offered here, just keeping the log. The order of the names matters, since the whole report is
// compared.
constexpr char kArbitrageLacksAll[] =
    "  warning: lacks ArOrder, ArPosdetail, legorders, GridStrategyOrderDetail, GridStrategyTradeDetail, "
    "AlgorithmOrderSetData, AlgorithmOrderField, AlgorithmOrder, HedgingStrategyOrderInfo, "
    "HedgingStrategyOrderDetail, HedgingStrategyTradeDetail, HedgingStrategyArTrade, GridStrategyArTrade, arpos, "
    "ArLegOrder, ArOrderLegInfo, GridStrategyOrderInfo, ArbitrageInstrumentInfo, GridStrategyOrder, "
    "GridStrategyOrderPosData, GridStrategyArOrderDetail, TradeContract, QuoteContract: a plain run sends no step "
    "that adds them; keep dbupgrade.log for support\n";
constexpr char kNoRun[] = "dbupgrade.log: no run recorded yet\n";
// Holds both databases and the blank line between them, unlike the English constants, which the
// cases join themselves. The figures have to agree with the English ones: 169 and 44 steps, 113
// and 72 lacking.
constexpr char kSamplesInChinese[] =
    "vemradb.dat（主数据库）\n"
    "  存储的版本 30，产品版本 期货套利客户端 3.0.2\n"
    "  本工具将其升级到 201\n"
    "  直接运行将发送 169 个步骤：31-127, 129-200\n"
    "  缺少本工具要求的表和列中的 113 项（运行会添加它们）\n"
    "\n"
    "VarUruzuvozi.dat（套利数据库）\n"
    "  尚无版本表（运行会创建它）\n"
    "  本工具将其升级到 44\n"
    "  直接运行将发送 44 个步骤：0-43\n"
    "  缺少本工具要求的表和列中的 72 项（运行会添加它们）\n";
constexpr char kUpgradedInChinese[] =
    "vemradb.dat（主数据库）\n"
    "  存储的版本 201，产品版本 期货套利客户端 3.0.2\n"
    "  本工具将其升级到 201\n"
    "  直接运行不发送任何步骤\n"
    "  已含有本工具要求的全部表和列\n"
    "\n"
    "VarUruzuvozi.dat（套利数据库）\n"
    "  存储的版本 44\n"
    "  本工具将其升级到 44\n"
    "  直接运行不发送任何步骤\n"
    "  已含有本工具要求的全部表和列\n";

// One state of the directory and what --status must answer to it. The test body runs setUp on an
// empty scratch directory, then compares the report, the exit status and the warnings with these
// fields after filling in the placeholders.
struct StatusCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold nothing but
    // letters and digits.
    const char* name;
    // May use ASSERT macros because it returns void; a failed one leaves the function, not the
    // test, which then runs --status on whatever was built.
    std::function<void(const fs::path&)> setUp;
    // The report in UTF-8 after "dbupgrade <version> status\n\n"; "{started}"
    // stands for the last run's date and time in the log, "{dir}" for the
    // working directory.
    std::string report;
    // In the cases below 0 means nothing to send, 13 steps waiting, 14 a warning in the report and
    // 1 a missing main file or a file that cannot be queried. The graver one wins: steps waiting
    // beside a warning give 14, beside an unreadable file 1.
    int exitStatus;
    // Standard error: the warnings of the checks a run would refuse with;
    // "{dir}" stands for the working directory.
    std::string warnings = "";
    // The user's language is Chinese: the report is in Chinese.
    bool chinese = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase; without it a failure would print the struct as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusTest : public testing::TestWithParam<StatusCase> {};

// The list of the backups follows the warnings; the backup tests check it.
std::string WithoutBackupList(const std::string& errors) {
    // find gives npos, the largest size_t, for a heading that is absent, so min picks the one that
    // is there. With neither, substr from 0 to npos returns the text whole.
    return errors.substr(
        0, std::min(errors.find("backups in dbupgrade-backup:\n"), errors.find(Gbk("dbupgrade-backup 中的备份：\n"))));
}

TEST_P(StatusTest, ReportsExactlyAndOnlyQueries) {
    const StatusCase& c = GetParam();
    ScratchDirectory dir;
    c.setUp(dir.path());
    // A second directory for the statement log; inside the first it would count as a file created
    // by the run.
    const ScratchDirectory logs;
    std::map<std::string, std::string> before;
    // Taken after setUp and before the run, so that a log or other file left by an earlier upgrade
    // belongs to the state that must stay as it is.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        before[entry.path().filename().string()] = reliability::ReadBytes(entry.path());
    }

    // The 0 lets the run go to its end; the case of the killed run passes 1 in the same place and
    // expects SIGKILL. LANG is set for the Chinese cases alone, the others add nothing to the
    // environment.
    const testing_db::ToolRun run = reliability::RunInterruptible(
        dir.path(), logs / "statements.log", 0, {"--status"},
        c.chinese ? std::vector<std::string>{"LANG=zh_CN.UTF-8"} : std::vector<std::string>{});
    // The version macro is joined to the literals beside it, so it must itself be a string
    // literal. The title is converted here and the report further down; converting the joined text
    // again would garble the Chinese.
    const std::string title =
        c.chinese ? Gbk("dbupgrade " DBUPGRADE_VERSION " 状态\n\n") : "dbupgrade " DBUPGRADE_VERSION " status\n\n";

    std::string expected = c.report;
    const size_t started = expected.find("{started}");
    // 9 is the length of "{started}". Reading the log after the run is sound because the check
    // below demands that --status left it unchanged, so the last header is still that of the run
    // made by setUp. One occurrence is replaced, so a report may hold the placeholder once.
    if (started != std::string::npos) expected.replace(started, 9, LastRunStarted(dir.path()));
    if (const size_t at = expected.find("{dir}"); at != std::string::npos) {
        // The tool prints the resolved path, and the scratch directory may itself be reached
        // through a link, hence canonical. 5 is the length of "{dir}".
        expected.replace(at, 5, fs::canonical(dir.path()).string());
    }
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    // Compares GBK bytes, while the failure message turns the output back into UTF-8 to be
    // readable. ASCII is the same in both, so the English reports pass through the conversion
    // unchanged.
    EXPECT_EQ(run.output, title + Gbk(expected)) << testing_db::Utf8(run.output);
    std::string warnings = c.warnings;
    if (const size_t at = warnings.find("{dir}"); at != std::string::npos) {
        warnings.replace(at, 5, fs::canonical(dir.path()).string());
    }
    // A case that gives no warnings thereby demands that standard error holds nothing before the
    // backup list.
    EXPECT_EQ(WithoutBackupList(run.errors), warnings);
    for (const auto& [name, bytes] : before) {
        // The test runner puts the tool and the library into the directory, and may replace those
        // an earlier run in setUp left there, so their bytes say nothing about --status.
        if (name == "dbupgrade" || name == "libvemradb.so") continue;
        EXPECT_EQ(reliability::ReadBytes(dir / name), bytes) << name << " changed";
    }
    // The loop above goes through the old names and cannot see a new one; this one catches a
    // journal, a lock or a run log that --status would leave behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(before.count(name) != 0 || name == "dbupgrade" || name == "libvemradb.so") << name << " created";
    }
    const auto statements = reliability::ReadStatementLog(logs / "statements.log");
    // A file that opened answered at least its version query.
    EXPECT_EQ(statements.empty(), before.count(kMainFile) + before.count(kArbitrageFile) == 0);
    for (const auto& statement : statements) {
        // Checks the kind of each statement, and the next line its text. A new query in the report
        // therefore fails the test until kQueries has it, even though it changes nothing.
        EXPECT_TRUE(statement.query) << statement.text;
        EXPECT_TRUE(kQueries.count(statement.text) == 1 || statement.text.rfind("pragma table_info('", 0) == 0)
            << statement.text;
    }
}

// The expected reports are put together from the constants above where a state shares them. One
// operand is wrapped in std::string because two character pointers cannot be added.
INSTANTIATE_TEST_SUITE_P(
    States, StatusTest,
    testing::Values(
        StatusCase{"BeforeAnUpgrade", testing_db::BuildSampleDatabases,
                   std::string(kSamplesMain) + "\n" + kSamplesArbitrage + "\n" + kNoRun, 13},
        StatusCase{"AfterAnUpgrade",
                   [](const fs::path& dir) {
                       testing_db::BuildSampleDatabases(dir);
                       // The upgrade must succeed first: it raises the stored versions and writes
                       // the log record that the last line of the report quotes.
                       ASSERT_EQ(testing_db::RunTool(dir).exitStatus, 0);
                   },
                   std::string(kUpgradedMain) + "\n" + kUpgradedArbitrage +
                       "\ndbupgrade.log: last run {started}, exit status 0\n",
                   0},
        StatusCase{"BeforeAnUpgradeInChinese", testing_db::BuildSampleDatabases,
                   std::string(kSamplesInChinese) + "\ndbupgrade.log：尚未记录任何运行\n", 13, "", true},
        StatusCase{"AfterAnUpgradeInChinese",
                   [](const fs::path& dir) {
                       testing_db::BuildSampleDatabases(dir);
                       // This upgrade is not given the Chinese LANG; the test body sets it for the
                       // --status run.
                       ASSERT_EQ(testing_db::RunTool(dir).exitStatus, 0);
                   },
                   std::string(kUpgradedInChinese) + "\ndbupgrade.log：上次运行于 {started}，退出状态 0\n", 0, "",
                   true},
        StatusCase{"AfterAKilledRun",
                   [](const fs::path& dir) {
                       testing_db::BuildSampleDatabases(dir);
                       const ScratchDirectory logs;
                       // The log header is written before the kill, the closing line never, which
                       // is how the report knows of an unfinished run. Both databases still report
                       // as the untouched samples do, so nothing of the upgrade was stored.
                       ASSERT_EQ(reliability::RunInterruptible(dir, logs / "statements.log", 1).signal, SIGKILL);
                   },
                   std::string(kSamplesMain) + "\n" + kSamplesArbitrage +
                       "\ndbupgrade.log: last run {started}, did not finish: run dbupgrade again to continue\n",
                   13},
        StatusCase{"MainAsALinkOfItsOwner",
                   [](const fs::path& dir) {
                       testing_db::BuildSampleDatabases(dir);
                       fs::rename(dir / kMainFile, dir / "main-data.dat");
                       // The target is relative and so resolved against the directory of the link.
                       // The report should differ from that of the plain file in its heading
                       // alone, which is why the expected text swaps the heading and keeps the
                       // rest of kSamplesMain.
                       fs::create_symlink("main-data.dat", dir / kMainFile);
                   },
                   "vemradb.dat (main database, a link to {dir}/main-data.dat)" +
                       std::string(kSamplesMain).substr(std::string("vemradb.dat (main database)").size()) + "\n" +
                       kSamplesArbitrage + "\n" + kNoRun,
                   13},
        StatusCase{"OlderArbitrageDatabase",
                   [](const fs::path& dir) {
                       testing_db::BuildDatabase(dir / kMainFile, "main_v30");
                       // Here the stored version is itself the first step to send: from 28 to 43
                       // makes 44 - 28 = 16 steps.
                       testing_db::BuildDatabase(dir / kArbitrageFile, "arbitrage_v28");
                   },
                   std::string(kSamplesMain) +
                       "\nVarUruzuvozi.dat (arbitrage database)\n"
                       "  stored version 28\n"
                       "  this tool brings it to 44\n"
                       "  a plain run sends 16 steps: 28-43\n"
                       "  lacks 71 of the tables and columns this tool brings it to (a run adds them)\n\n" +
                       kNoRun,
                   13},
        StatusCase{"NewerThanThisTool",
                   [](const fs::path& dir) {
                       // Both versions lie above the final 201 and 44, so no step is left to send.
                       // The lacking tables thus come as a warning with their names, not as a
                       // count that a run would make good.
                       MainAt(dir, 250);
                       ArbitrageAt(dir, 60);
                   },
                   "vemradb.dat (main database)\n"
                   "  stored version 250, product version 客户端 4.1\n"
                   "  this tool brings it to 201\n"
                   "  a plain run sends no step\n"
                   "  warning: newer than this tool: a run would store 201 over it\n" +
                       std::string(kMainLacksAll) +
                       "\n"
                       "VarUruzuvozi.dat (arbitrage database)\n"
                       "  stored version 60\n"
                       "  this tool brings it to 44\n"
                       "  a plain run sends no step\n"
                       "  warning: newer than this tool: a run would store 44 over it\n" +
                       kArbitrageLacksAll + "\n" + kNoRun,
                   14},
        StatusCase{"PositionTableAtArbitrageVersionZero",
                   [](const fs::path& dir) {
                       MainAt(dir, 201);
                       ArbitrageAt(dir, 0);
                       // The table that makes step 0 fail. It has one column, so of the 25 lacking
                       // entries 22 are the other tables of the layout and 3 are columns of arpos.
                       ASSERT_EQ(testing_db::ExecuteOn(dir / kArbitrageFile, "create table arpos(objid integer);"), 0);
                   },
                   "vemradb.dat (main database)\n"
                   "  stored version 201, product version 客户端 4.1\n"
                   "  this tool brings it to 201\n"
                   "  a plain run sends no step\n" +
                       std::string(kMainLacksAll) +
                       "\n"
                       "VarUruzuvozi.dat (arbitrage database)\n"
                       "  stored version 0\n"
                       "  this tool brings it to 44\n"
                       "  a plain run sends 44 steps: 0-43\n"
                       "  warning: table arpos exists already: a run would fail step 0 and never store 44: every run "
                       "would send the arbitrage steps again\n"
                       "  lacks 25 of the tables and columns this tool brings it to (a run adds them)\n"
                       "\n" +
                       kNoRun,
                   14},
        StatusCase{"EmptyVersionTables",
                   [](const fs::path& dir) {
                       // The two databases differ in what a missing row means: a run cannot store
                       // the main version without one, which is a warning and gives 14, whereas it
                       // adds the arbitrage row itself.
                       Build(dir / kMainFile, {"create table verinfo(dbversion integer, productver varchar(64));"});
                       Build(dir / kArbitrageFile, {"create table verInfo(idx integer PRIMARY KEY,ver integer);"});
                   },
                   "vemradb.dat (main database)\n"
                   "  no version row\n"
                   "  this tool brings it to 201\n"
                   "  a plain run sends 169 steps: 31-127, 129-200\n"
                   "  warning: with no version row a run cannot store 201: every run would send every step again\n"
                   "  lacks 41 of the tables and columns this tool brings it to (a run adds them)\n"
                   "\n"
                   "VarUruzuvozi.dat (arbitrage database)\n"
                   "  no version row yet (a run adds it)\n"
                   "  this tool brings it to 44\n"
                   "  a plain run sends 44 steps: 0-43\n"
                   "  lacks 23 of the tables and columns this tool brings it to (a run adds them)\n"
                   "\n" +
                       std::string(kNoRun),
                   14},
        StatusCase{"NoMainVersionTable",
                   [](const fs::path& dir) {
                       // The unrelated table makes this a real database without verinfo. Apart
                       // from the line on the version, the report is the same as for a verinfo
                       // without a row.
                       Build(dir / kMainFile, {"create table other(x integer);"});
                       ArbitrageAt(dir, 44);
                   },
                   "vemradb.dat (main database)\n"
                   "  no version table\n"
                   "  this tool brings it to 201\n"
                   "  a plain run sends 169 steps: 31-127, 129-200\n"
                   "  warning: with no version row a run cannot store 201: every run would send every step again\n"
                   "  lacks 41 of the tables and columns this tool brings it to (a run adds them)\n"
                   "\n"
                   "VarUruzuvozi.dat (arbitrage database)\n"
                   "  stored version 44\n"
                   "  this tool brings it to 44\n"
                   "  a plain run sends no step\n" +
                       std::string(kArbitrageLacksAll) + "\n" + kNoRun,
                   14},
        StatusCase{"MissingFiles", [](const fs::path&) {},
                   "vemradb.dat (main database)\n"
                   "  missing\n"
                   "\n"
                   "VarUruzuvozi.dat (arbitrage database)\n"
                   "  not there yet: a plain run creates it\n"
                   "\n" +
                       std::string(kNoRun),
                   1,
                   "warning: there is no vemradb.dat in the working directory {dir}: run dbupgrade in the client's "
                   "directory.\n"},
        StatusCase{"MissingArbitrageFile",
                   [](const fs::path& dir) { testing_db::BuildDatabase(dir / kMainFile, "main_v30"); },
                   // An older client has none: a run creates it.
                   std::string(kSamplesMain) +
                       "\nVarUruzuvozi.dat (arbitrage database)\n  not there yet: a plain run creates it\n\n" + kNoRun,
                   13},
        StatusCase{"MainFileNotADatabase",
                   [](const fs::path& dir) {
                       NotADatabase(dir / kMainFile);
                       // The other database is sound, to show that a file that cannot be queried
                       // does not keep the report from covering the second one.
                       testing_db::BuildDatabase(dir / kArbitrageFile, "arbitrage_initial");
                   },
                   "vemradb.dat (main database)\n  cannot be queried\n\n" + std::string(kSamplesArbitrage) + "\n" +
                       kNoRun,
                   1},
        StatusCase{"ArbitrageFileNotADatabase",
                   [](const fs::path& dir) {
                       testing_db::BuildDatabase(dir / kMainFile, "main_v30");
                       // The same with the roles exchanged: the main database is reported in full,
                       // with its steps waiting, yet the exit status is 1 and not 13.
                       NotADatabase(dir / kArbitrageFile);
                   },
                   std::string(kSamplesMain) + "\nVarUruzuvozi.dat (arbitrage database)\n  cannot be queried\n\n" +
                       kNoRun,
                   1}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The library is bound as for an upgrade, with the same error and status.
TEST(StatusWithoutLibraryTest, FailsAsAnUpgradeDoes) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"}, {.libraryBeside = false});
    // Has to stand before the upgrade below, which runs in the same directory: here a log could
    // come from --status alone.
    EXPECT_FALSE(fs::exists(dir / "dbupgrade.log"));
    const testing_db::ToolRun upgrade = testing_db::RunTool(dir.path(), {}, {.libraryBeside = false});
    EXPECT_EQ(status.exitStatus, 2);
    EXPECT_EQ(status.exitStatus, upgrade.exitStatus);
    EXPECT_EQ(status.output, "");
    // Without this the next comparison would also pass if both runs failed silently.
    EXPECT_NE(status.errors, "");
    EXPECT_EQ(status.errors, upgrade.errors);
}

}  // namespace
