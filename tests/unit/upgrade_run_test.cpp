// One upgrade run over recording connections: the order of factory calls, opens
// and closes, the checks and queries before the chains, the start version,
// the version line and the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "driver/command_line.h"
#include "driver/start_version.h"
#include "driver/upgrade_run.h"
#include "driver/verdict.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/scoped_language.h"
#include "tests/support/recorded_pause.h"
#include "tests/support/recording_db.h"
#include "tests/support/tool_runner.h"

namespace {

using testing_db::Call;
using testing_db::Gbk;
using testing_db::RecordingDb;
using testing_db::RecordingFactory;

constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";
constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";
constexpr char kCatalogueQuery[] = "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";
const std::string kFirstStepsTablesQuery = upgrade::FirstStepsTablesQuery();
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";
constexpr char kArbitrageStamp[] = "update verInfo set ver=44 where idx=0;";
constexpr char kQuickCheck[] = "pragma quick_check;";
constexpr char kTableList[] = "select name from sqlite_master where type='table';";

std::string Lower(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// A declared type of that affinity.
const char* TypeOf(upgrade::Affinity affinity) {
    switch (affinity) {
        case upgrade::Affinity::Integer: return "int";
        case upgrade::Affinity::Text: return "varchar(20)";
        case upgrade::Affinity::Blob: return "";
        case upgrade::Affinity::Real: return "double";
        case upgrade::Affinity::Numeric: return "decimal";
    }
    return "";
}

// Has `db` answer the verdict's queries with `layout`'s tables and columns,
// each added one with its affinity and default, but for the columns of
// `lacking` ("TABLE.COLUMN"); a table is asked for as its first entry spells
// it.
void HoldLayout(RecordingDb& db, const upgrade::Layout& layout, const std::vector<std::string>& lacking = {},
                const std::vector<upgrade::DefaultRows>& defaults = {}) {
    std::vector<testing_db::Row> tables;
    for (const upgrade::DefaultRows& table : defaults) tables.push_back({std::string(table.table)});
    std::map<std::string, std::string> queries;  // by the table's name in lower case
    std::map<std::string, std::vector<testing_db::Row>> columns;
    for (const upgrade::LayoutEntry& entry : layout) {
        if (!queries.contains(Lower(entry.table))) {
            queries[Lower(entry.table)] = std::string("pragma table_info('") + entry.table + "');";
            tables.push_back({std::string(entry.table)});
        }
        std::vector<testing_db::Row>& rows = columns[queries[Lower(entry.table)]];
        for (const upgrade::LayoutColumn& column : entry.columns) {
            if (std::find(lacking.begin(), lacking.end(), std::string(entry.table) + "." + column.name) !=
                lacking.end()) {
                continue;
            }
            const testing_db::Cell defaultValue =
                column.defaultValue != nullptr ? testing_db::Cell(std::string(column.defaultValue)) : testing_db::Null;
            rows.push_back({int64_t(rows.size()), std::string(column.name),
                            std::string(column.affinity ? TypeOf(*column.affinity) : ""), int64_t{0}, defaultValue,
                            int64_t{0}});
        }
    }
    db.Rows(kTableList, tables);
    for (auto& [query, rows] : columns) db.Rows(query, rows);
}

// The query the verdict reads a table's default rows with.
std::string DefaultRowsQuery(const upgrade::DefaultRows& table) {
    if (table.keyColumns.empty()) return std::string("select count(*) from ") + table.table + ";";
    std::string columns;
    for (const char* column : table.keyColumns) columns += (columns.empty() ? "" : ",") + std::string(column);
    return "select " + columns + " from " + table.table + ";";
}

// Has `db` hold every default row, but for the first `lacking` rows of each
// table named.
void HoldDefaultRows(RecordingDb& db, const std::map<std::string, size_t>& lacking = {}) {
    for (const upgrade::DefaultRows& table : upgrade::MainDatabaseDefaultRows()) {
        const auto lacked = lacking.find(table.table);
        const size_t skipped = lacked == lacking.end() ? 0 : lacked->second;
        std::vector<testing_db::Row> rows;
        if (table.keyColumns.empty()) {
            rows.push_back({int64_t(table.rows.size() - skipped)});
        } else {
            for (size_t at = skipped; at < table.rows.size(); ++at) {
                testing_db::Row row;
                for (const char* value : table.rows[at]) row.push_back(std::string(value));
                rows.push_back(row);
            }
        }
        db.Rows(DefaultRowsQuery(table), rows);
    }
}

struct DriverRun {
    RecordingFactory factory;
    RecordingDb& main = factory.Add("main");
    RecordingDb& firstArbitrage = factory.Add("arbitrage-1");
    RecordingDb& arbitrage = factory.Add("arbitrage-2");

    // Both databases hold the layout, as after a run that went through.
    DriverRun() {
        factory.Install();
        HoldLayout(main, upgrade::MainDatabaseLayout(), {}, upgrade::MainDatabaseDefaultRows());
        HoldDefaultRows(main);
        HoldLayout(arbitrage, upgrade::ArbitrageDatabaseLayout());
        // As the engine: a stamp that goes through is read back.
        main.RowsAfter(kMainStamp, kVersionQuery, {{int64_t{201}, std::string("p")}});
        arbitrage.RowsAfter(kArbitrageStamp, kArbitrageVersionQuery, {{int64_t{44}}});
    }

    // Runs the upgrade with `arguments`, giving what it printed.
    std::string Run(std::vector<const char*> arguments) {
        testing_db::CapturedConsole console;
        console.recordName = recordName;
        const upgrade::CommandLine commandLine =
            upgrade::ReadCommandLine(static_cast<int>(arguments.size()), arguments.data());
        const upgrade::RunOutcome outcome =
            upgrade::RunUpgrade(&RecordingFactory::Create, commandLine.startVersion, room, backupBytes, backUp);
        upgrade::PrintVerdict(outcome);
        status = outcome.status;
        summary = outcome.summary;
        errors = console.errors;
        recorded = console.recorded;
        return console.output;
    }
    // The main database's statements up to the main chain's version stamp;
    // the arbitrage chain reads the main database after it (step 32).
    std::vector<std::string> MainChainStatements() const {
        auto statements = factory.log.Statements("main");
        const auto stamp = std::find(statements.begin(), statements.end(), kMainStamp);
        if (stamp != statements.end()) statements.erase(stamp + 1, statements.end());
        return statements;
    }
    // The first statement the main chain sent after the start version was
    // known: a gated step's, or the version stamp when no step ran.
    bool MainStepsRan() const {
        const auto statements = MainChainStatements();
        for (const std::string& statement : statements) {
            if (statement != kQuickCheck && statement != kVersionQuery && statement != kCatalogueQuery &&
                statement != kFirstStepsTablesQuery && statement != kMainStamp) {
                return true;
            }
        }
        return false;
    }
    testing_db::ScriptedRoom room;
    uint64_t backupBytes = 0;
    upgrade::ExitStatus status = upgrade::kExitDone;
    std::string summary;
    std::string errors;
    // The run log the console stands for, and what it recorded of the verdict.
    std::string recordName;
    std::string recorded;
    // The versions each backup was given; the backup fails when told to.
    std::vector<upgrade::StoredVersions> backups;
    bool backupFails = false;
    std::function<std::optional<std::string>(const upgrade::StoredVersions&)> backUp =
        [this](const upgrade::StoredVersions& versions) -> std::optional<std::string> {
        backups.push_back(versions);
        if (backupFails) return std::nullopt;
        return "The databases are backed up in dbupgrade-backup/2026-12-18_23-45-23; dbupgrade --restore puts them "
               "back.";
    };
};

// A backup that is always made.
std::optional<std::string> BackedUp(const upgrade::StoredVersions&) { return "The databases are backed up."; }

// The backup comes before the first write, and only when a step is to be
// sent; a backup that fails stops the run with nothing written.
// A newer version stamped down changes the file as a step does.
TEST(DriverTest, BacksUpBeforeTheFirstWriteOnlyWhenAStepOrAStampDownIsToBeSent) {
    struct Case {
        std::optional<int64_t> mainVersion;  // nothing: no row
        std::optional<int64_t> arbitrageVersion;
        std::vector<const char*> arguments;
        bool backedUp;
    };
    const Case cases[] = {
        {201, 44, {}, false},
        {250, 50, {}, true},
        {250, 44, {}, true},
        {201, 50, {}, true},
        {200, 44, {}, true},
        {201, 43, {}, true},
        {201, std::nullopt, {}, true},
        {30, std::nullopt, {}, true},
        {201, 44, {"150"}, true},
        {std::nullopt, 44, {}, true},
    };
    for (const Case& c : cases) {
        for (const bool fails : {false, true}) {
            DriverRun run;
            if (c.mainVersion) run.main.Rows(kVersionQuery, {{*c.mainVersion, std::string("x")}});
            if (c.arbitrageVersion) run.firstArbitrage.Rows(kArbitrageVersionQuery, {{*c.arbitrageVersion}});
            run.backupFails = fails;
            run.Run(c.arguments);
            const std::optional<int32_t> arbitrage =
                c.arbitrageVersion ? std::optional<int32_t>(static_cast<int32_t>(*c.arbitrageVersion)) : std::nullopt;
            ASSERT_EQ(run.backups.size(), c.backedUp ? 1u : 0u) << c.mainVersion.value_or(-1);
            if (!c.backedUp) continue;
            EXPECT_EQ(run.backups[0].main, c.mainVersion ? std::optional<int32_t>(static_cast<int32_t>(*c.mainVersion))
                                                         : std::nullopt);
            EXPECT_EQ(run.backups[0].arbitrage, arbitrage);
            if (!fails) continue;
            EXPECT_EQ(run.status, upgrade::kExitBackupFailed);
            EXPECT_TRUE(run.factory.log.Statements("arbitrage-2").empty());
            for (const Call& call : run.factory.log.calls) EXPECT_NE(call.operation, "Execute") << call.text;
            EXPECT_TRUE(run.main.closed());
            EXPECT_TRUE(run.firstArbitrage.closed());
        }
    }
}

// The room is checked once the versions are read, and before the backup:
// a volume with less than the backup and the steps' estimated peak has the
// run refused with nothing written; a run that sends no step is not held
// to it. The room it asks for when a step is to be sent is at least the
// backup and the margin each step asks for.
TEST(DriverTest, RefusesBeforeTheBackupWhenTheVolumeCannotHoldTheRunsPeak) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    struct Case {
        int64_t mainVersion;
        int64_t arbitrageVersion;
        uint64_t available;
        uint64_t backupBytes;
        bool refused;
    };
    const Case cases[] = {
        {30, 0, uint64_t{1} << 40, 6 * kMiB, false},
        {30, 0, 6 * kMiB + upgrade::kRoomMargin - 1, 6 * kMiB, true},
        {201, 0, upgrade::kRoomMargin - 1, 0, true},
        {200, 44, upgrade::kRoomMargin - 1, 0, true},
        {201, 44, 0, 6 * kMiB, false},
        {250, 50, 0, 6 * kMiB, false},
    };
    for (const Case& c : cases) {
        DriverRun run;
        run.main.Rows(kVersionQuery, {{c.mainVersion, std::string("x")}});
        run.firstArbitrage.Rows(kArbitrageVersionQuery, {{c.arbitrageVersion}});
        run.room.measure = [&] { return upgrade::DiskFigures{c.available, 0}; };
        run.backupBytes = c.backupBytes;
        run.Run({});
        const std::string label = std::to_string(c.mainVersion) + "/" + std::to_string(c.arbitrageVersion);
        if (!c.refused) {
            EXPECT_NE(run.status, upgrade::kExitNoRoom) << label << ": " << run.errors;
            continue;
        }
        EXPECT_EQ(run.status, upgrade::kExitNoRoom) << label;
        // After the version line, on a line of its own.
        EXPECT_EQ(run.errors.rfind("\nToo little room on the volume of ", 0), 0u) << label << ": " << run.errors;
        EXPECT_NE(run.errors.find(" at its peak (the backup "), std::string::npos) << run.errors;
        EXPECT_TRUE(run.backups.empty()) << label;
        for (const Call& call : run.factory.log.calls) EXPECT_NE(call.operation, "Execute") << label << call.text;
        EXPECT_TRUE(run.factory.log.Statements("arbitrage-2").empty()) << label;
        EXPECT_TRUE(run.main.closed()) << label;
        EXPECT_TRUE(run.firstArbitrage.closed()) << label;
    }
}

TEST(DriverTest, OpensRunsBothChainsAndClosesInOrder) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{250}, std::string("x")}});
    run.Run({});
    EXPECT_EQ(run.status, upgrade::kExitDone);

    std::vector<Call> lifecycle;
    for (const Call& call : run.factory.log.calls) {
        if (call.operation == "Open" || call.operation == "Close") lifecycle.push_back(call);
    }
    const std::vector<Call> expected{
        {"main", "Open", "vemradb.dat,1,2"},
        {"arbitrage-1", "Open", "VarUruzuvozi.dat,1,2"},
        {"arbitrage-1", "Close", ""},
        {"arbitrage-2", "Open", "VarUruzuvozi.dat,1,2"},
        {"main", "Close", ""},
        {"arbitrage-2", "Close", ""},
    };
    EXPECT_EQ(lifecycle, expected);
    EXPECT_EQ(run.factory.log.Statements("arbitrage-1"), (std::vector<std::string>{kQuickCheck, kArbitrageVersionQuery}));
    EXPECT_FALSE(run.factory.log.Statements("arbitrage-2").empty());
    EXPECT_EQ(testing_db::RecordedPauses().back(), 2000u);
}

TEST(DriverTest, FailedOpenIsRetriedOnceWithCreateFlags) {
    DriverRun run;
    run.main.FailOpen(2);
    run.main.FailOpen(6);
    run.firstArbitrage.FailOpen(2);
    run.Run({"300"});
    std::vector<std::string> opens;
    for (const Call& call : run.factory.log.calls) {
        if (call.operation == "Open") opens.push_back(call.connection + " " + call.text);
    }
    EXPECT_EQ(opens, (std::vector<std::string>{"main vemradb.dat,1,2", "main vemradb.dat,1,6",
                                               "arbitrage-1 VarUruzuvozi.dat,1,2", "arbitrage-1 VarUruzuvozi.dat,1,6",
                                               "arbitrage-2 VarUruzuvozi.dat,1,2"}));
    // The main chain goes on over the unopened connection and stamps 201.
    EXPECT_EQ(run.MainChainStatements().back(), kMainStamp);
}

// The verdict then has nothing to read of the arbitrage database.
TEST(DriverTest, SecondArbitrageOpenFailingSkipsTheArbitrageChainSilently) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{201}, std::string("p")}});
    run.arbitrage.FailOpen(2);
    const std::string output = run.Run({"300"});
    EXPECT_EQ(run.status, upgrade::kExitIncomplete);
    EXPECT_EQ(testing_db::WithoutBackupLine(run.errors),
              "\nVarUruzuvozi.dat differs from what the release expects:\n  it could not be opened\nNo statement was "
              "refused.\nUpgrade finished but incomplete: VarUruzuvozi.dat differs from what the release expects in 1 "
              "way (listed above). Keep dbupgrade.log for support.\n");
    EXPECT_TRUE(run.factory.log.Statements("arbitrage-2").empty());
    EXPECT_TRUE(run.arbitrage.closed());
    EXPECT_TRUE(run.main.closed());
    EXPECT_EQ(output, Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
}

TEST(DriverTest, VersionLineRunsOnIntoTheStartMessage) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{250}, Gbk("客户端 2.5")}});
    const std::string output = run.Run({});
    EXPECT_EQ(output.rfind(Gbk("dbversion: 250, product version: 客户端 2.5软件正在操作,请勿关闭!\n"), 0), 0u)
        << testing_db::Utf8(output);
    EXPECT_FALSE(run.MainStepsRan());
}

TEST(DriverTest, NullProductVersionPrintsAsEmptyText) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{250}, testing_db::Null}});
    const std::string output = run.Run({});
    EXPECT_EQ(output.rfind(Gbk("dbversion: 250, product version: 软件"), 0), 0u) << testing_db::Utf8(output);
}

// Stored versions are read whole: one beyond 32 bits is newer than this
// tool, so no step is sent again and the verdict says it was stamped over,
// while the client's version line shows the version as GetInt reads it.
TEST(DriverTest, StoredVersionsBeyond32BitsAreNewer) {
    struct Case {
        const char* name;
        testing_db::Cell mainVersion;
        testing_db::Cell arbitrageVersion;
        const char* versionLine;
        std::string newer;  // the verdict's lines before its headline
    };
    const std::string complete = "Upgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. No statement was "
                                 "refused.\n";
    const Case cases[] = {
        {"main", int64_t{5000000201}, int64_t{44}, "dbversion: 705032905, product version: p",
         "vemradb.dat held version 5000000201, newer than this tool: 201 was stored over it.\n"},
        {"arbitrage", int64_t{201}, int64_t{4294967296}, "dbversion: 201, product version: p",
         "VarUruzuvozi.dat held version 4294967296, newer than this tool: 44 was stored over it.\n"},
        {"both as text", std::string("5000000201"), std::string("4294967296"),
         "dbversion: 705032905, product version: p",
         "vemradb.dat held version 5000000201, newer than this tool: 201 was stored over it.\n"
         "VarUruzuvozi.dat held version 4294967296, newer than this tool: 44 was stored over it.\n"},
        // A real version reads as GetInt reads it.
        {"a real main version", 250.5, int64_t{44}, "dbversion: 250, product version: p",
         "vemradb.dat held version 250, newer than this tool: 201 was stored over it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun run;
        run.main.Rows(kVersionQuery, {{c.mainVersion, std::string("p")}});
        run.firstArbitrage.Rows(kArbitrageVersionQuery, {{c.arbitrageVersion}});
        run.arbitrage.Rows(kArbitrageVersionQuery, {{c.arbitrageVersion}});
        const std::string output = run.Run({});
        EXPECT_EQ(run.status, upgrade::kExitDone);
        EXPECT_EQ(output.rfind(std::string(c.versionLine) + Gbk("软件正在操作"), 0), 0u) << testing_db::Utf8(output);
        EXPECT_FALSE(run.MainStepsRan());
        // The arbitrage chain's statements, then the version read back and
        // the verdict's reading of the tables.
        std::vector<std::string> arbitrageChain = run.factory.log.Statements("arbitrage-2");
        arbitrageChain.erase(std::find(arbitrageChain.begin(), arbitrageChain.end(), kTableList), arbitrageChain.end());
        EXPECT_EQ(arbitrageChain, (std::vector<std::string>{kArbitrageVersionQuery, kArbitrageStamp,
                                                            kArbitrageVersionQuery}));
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), "\n" + c.newer + complete);
    }
}

// How the start version is chosen: from the one argument, else from the
// main database, else the fallback 11 that runs every main step.
TEST(DriverTest, StartVersionSource) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        bool versionRow;   // verinfo holds version 250
        bool noCursor;     // the version query hands back no cursor
        bool fromStored;   // the stored version is where the chain starts
        bool expectSteps;  // main steps ran
    };
    const Case cases[] = {
        {"one argument above every step", {"300"}, true, false, false, false},
        {"two arguments are ignored", {"0", "0"}, true, false, true, false},
        {"no argument reads the database", {}, true, false, true, false},
        {"empty verinfo falls back to 11", {}, false, false, true, true},
        {"no cursor falls back to 11", {}, false, true, true, true},
    };
    for (const Case& c : cases) {
        DriverRun run;
        if (c.versionRow) run.main.Rows(kVersionQuery, {{int64_t{250}, std::string("p")}});
        if (c.noCursor) run.main.NoCursor(kVersionQuery);
        const std::string output = run.Run(c.arguments);
        const auto statements = run.MainChainStatements();
        // The version is read once, before anything else, whatever the
        // arguments.
        EXPECT_EQ(std::count(statements.begin(), statements.end(), kVersionQuery), 1) << c.name;
        EXPECT_EQ(output.find("dbversion:") != std::string::npos, c.fromStored && c.versionRow) << c.name;
        EXPECT_EQ(statements.back(), kMainStamp) << c.name;
        EXPECT_EQ(run.factory.connections[0]->openCursors(), 0) << c.name;
        if (!upgrade::MainChainSteps().empty()) {
            EXPECT_EQ(run.MainStepsRan(), c.expectSteps) << c.name;
        }
    }
}

// The version query's result is not looked at: a cursor handed back with a
// failure is read all the same.
TEST(DriverTest, StartVersionIsReadFromACursorHandedBackWithAFailure) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{250}, std::string("p")}});
    run.main.FailWithCursor(kVersionQuery);
    run.main.Rows(kCatalogueQuery, {{int64_t{0}}});
    run.main.Rows(kFirstStepsTablesQuery, {{int64_t{4}}});
    const std::string output = run.Run({});
    EXPECT_EQ(output.rfind("dbversion: 250, product version: p", 0), 0u) << output;
    EXPECT_FALSE(run.MainStepsRan());
    EXPECT_EQ(run.main.openCursors(), 0);
}

// The second arbitrage connection is asked for after the main chain: when
// the factory gives none, the main chain has run and stored its version, the
// arbitrage chain does not run, and the run ends as one without connection.
TEST(DriverTest, NoSecondArbitrageConnectionAfterTheMainChain) {
    RecordingFactory factory;
    RecordingDb& main = factory.Add("main");
    RecordingDb& firstArbitrage = factory.Add("arbitrage-1");
    factory.Install();
    testing_db::ScriptedRoom room;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const upgrade::RunOutcome outcome = upgrade::RunUpgrade(&RecordingFactory::Create, 300, room, 0, BackedUp);
    upgrade::PrintVerdict(outcome);
    EXPECT_EQ(outcome.status, upgrade::kExitNoConnection);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
    // The verdict reads the main database alone; the arbitrage one was not opened.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "VarUruzuvozi.dat differs from what the release expects:\n  it could not be opened\n"),
              std::string::npos);
    EXPECT_EQ(factory.log.Statements(),
              (std::vector<std::string>{kQuickCheck, kQuickCheck, kVersionQuery, kArbitrageVersionQuery, kMainStamp,
                                        kVersionQuery, kTableList}));
    EXPECT_TRUE(main.closed());
    EXPECT_TRUE(firstArbitrage.closed());
}

TEST(DriverTest, NoConnectionFromTheFactorySendsNothing) {
    RecordingFactory factory;
    factory.Add("main");
    factory.Install();
    testing_db::ScriptedRoom room;
    EXPECT_EQ(upgrade::RunUpgrade(&RecordingFactory::Create, 300, room, 0, BackedUp).status, upgrade::kExitNoConnection);
    EXPECT_TRUE(factory.log.Statements().empty());
    EXPECT_TRUE(factory.connections[0]->closed());
}

// Before anything else each database's version query; when one is refused,
// its catalogue tells a missing version table (the run goes on) from one that
// cannot be read now (7) or at all (9), for which nothing is sent. A table
// the catalogue shows has its version query asked once more: a lock that
// ended in between lets it through. A main database without one is asked
// for the tables the first steps change: with none it is not the client's
// (9).
TEST(DriverTest, VersionQueriesBeforeAnythingElse) {
    struct Case {
        const char* name;
        bool onMain;                          // else on the first arbitrage connection
        std::optional<int64_t> catalogue;     // the version query refused, the catalogue's count; or answered
        bool catalogueRefused;
        bool refusedOnce;                     // a second version query is answered
        upgrade::ExitStatus status;
        std::vector<std::string> statements;  // every statement up to the main chain's first step
        // The first steps' tables the main catalogue counts; nothing: refused.
        std::optional<int64_t> clientTables = 4;
    };
    const std::vector<std::string> both{kVersionQuery, kArbitrageVersionQuery};
    const Case cases[] = {
        {"main answered", true, std::nullopt, false, false, upgrade::kExitDone, both},
        // 201 cannot be stored without a version table.
        {"main: no version table", true, 0, false, false, upgrade::kExitIncomplete,
         {kVersionQuery, kCatalogueQuery, kFirstStepsTablesQuery, kArbitrageVersionQuery}},
        {"main: none of the client's tables", true, 0, false, false, upgrade::kExitUnknownVersionTable,
         {kVersionQuery, kCatalogueQuery, kFirstStepsTablesQuery}, 0},
        {"main: the count of the client's tables refused", true, 0, false, false, upgrade::kExitVersionTableHeld,
         {kVersionQuery, kCatalogueQuery, kFirstStepsTablesQuery}, std::nullopt},
        {"main: a version table it cannot read", true, 1, false, false, upgrade::kExitUnknownVersionTable,
         {kVersionQuery, kCatalogueQuery, kVersionQuery}},
        {"main: read on the second try", true, 1, false, true, upgrade::kExitDone,
         {kVersionQuery, kCatalogueQuery, kVersionQuery, kArbitrageVersionQuery}},
        {"main: the catalogue refused too", true, 0, true, false, upgrade::kExitVersionTableHeld,
         {kVersionQuery, kCatalogueQuery}},
        {"arbitrage: no version table", false, 0, false, false, upgrade::kExitDone,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery}},
        {"arbitrage: a version table it cannot read", false, 2, false, false, upgrade::kExitUnknownVersionTable,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery, kArbitrageVersionQuery}},
        {"arbitrage: read on the second try", false, 1, false, true, upgrade::kExitDone,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery, kArbitrageVersionQuery}},
        {"arbitrage: the catalogue refused too", false, 0, true, false, upgrade::kExitVersionTableHeld,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery}},
    };
    for (const Case& c : cases) {
        DriverRun run;
        RecordingDb& db = c.onMain ? run.main : run.firstArbitrage;
        if (c.catalogue) {
            const std::string versionQuery = c.onMain ? kVersionQuery : kArbitrageVersionQuery;
            db.FailWhen([&c, versionQuery, refusals = 0](const std::string& statement) mutable {
                if (statement == kCatalogueQuery) return c.catalogueRefused;
                if (statement == kFirstStepsTablesQuery) return !c.clientTables;
                return statement == versionQuery && (!c.refusedOnce || refusals++ == 0);
            });
            db.Rows(kCatalogueQuery, {{*c.catalogue}});
            if (c.clientTables) db.Rows(kFirstStepsTablesQuery, {{*c.clientTables}});
        }
        run.main.Rows(kVersionQuery, {{int64_t{300}, std::string("p")}});
        const std::string output = run.Run({"300"});
        EXPECT_EQ(run.status, c.status) << c.name;
        std::vector<std::string> sent = run.factory.log.Statements();
        std::vector<std::string> expected = c.statements;
        // After both quick checks.
        expected.insert(expected.begin(), {kQuickCheck, kQuickCheck});
        sent.resize(std::min(sent.size(), expected.size() + 1));
        if (c.status == upgrade::kExitDone || c.status == upgrade::kExitIncomplete) {
            expected.push_back(kMainStamp);
        } else {
            EXPECT_EQ(output, "") << c.name;
            EXPECT_NE(run.errors.find(c.onMain ? "vemradb.dat" : "VarUruzuvozi.dat"), std::string::npos) << c.name;
            EXPECT_TRUE(run.main.closed() && run.firstArbitrage.closed()) << c.name;
        }
        EXPECT_EQ(sent, expected) << c.name;
    }
}

// A version table the arbitrage chain cannot read on its own connection
// comes after the main chain has run: the line says so, not that nothing
// was changed.
TEST(DriverTest, AnArbitrageVersionTableRefusedAfterTheMainChainSaysWhatRan) {
    for (const bool catalogueRefused : {true, false}) {
        DriverRun run;
        run.main.Rows(kVersionQuery, {{int64_t{201}, std::string("p")}});
        run.firstArbitrage.Rows(kArbitrageVersionQuery, {{int64_t{44}}});
        run.arbitrage.Fail(kArbitrageVersionQuery);
        if (catalogueRefused) {
            run.arbitrage.Fail(kCatalogueQuery);
        } else {
            run.arbitrage.Rows(kCatalogueQuery, {{int64_t{1}}});
        }
        run.Run({});
        EXPECT_EQ(run.status, catalogueRefused ? upgrade::kExitVersionTableHeld : upgrade::kExitUnknownVersionTable);
        const std::string line = catalogueRefused
                                     ? "VarUruzuvozi.dat cannot be read now: another program, such as the client, may "
                                       "hold it, or the file is damaged. The main chain has run through, the "
                                       "arbitrage chain has not: close the client, then run dbupgrade again; if it "
                                       "says so again, keep the file for support.\n"
                                     : "VarUruzuvozi.dat holds a version table this tool cannot read. The main chain "
                                       "has run through, the arbitrage chain has not: keep the file as it is for "
                                       "support.\n";
        EXPECT_EQ(run.errors.rfind(line, 0), 0u) << run.errors;
    }
}

// After a stopped main chain nothing more is sent, the arbitrage chain is
// not run and its connection not asked for; the stop's line names where and
// what to do.
TEST(DriverTest, AStoppedMainChainEndsTheRun) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{200}, std::string("p")}});
    run.main.Fail("update verinfo set dbversion=201;");
    const std::string output = run.Run({});
    EXPECT_EQ(run.status, upgrade::kExitStepRefused);
    EXPECT_EQ(run.factory.handedOut, 2u);
    EXPECT_EQ(run.factory.log.Statements("main").back(), "Rollback Transaction;");
    EXPECT_TRUE(run.main.closed() && run.firstArbitrage.closed());
    EXPECT_EQ(output, Gbk("dbversion: 200, product version: p软件正在操作,请勿关闭!\n"));
    // The backup line on a line of its own after the version line.
    EXPECT_EQ(run.errors,
              "\nThe databases are backed up in dbupgrade-backup/2026-12-18_23-45-23; dbupgrade --restore puts them "
              "back.\n"
              "Stopped at step 200 of vemradb.dat: vemradb.dat refused \"update verinfo set dbversion=201;\" for a "
              "reason the library does not give. The step was rolled back. A run again continues with step 200 but "
              "will likely meet the same refusal, unless the disk was full or another program held the file. Keep "
              "dbupgrade.log for support.\n");
}

// A stop's line for each cause: where, what was refused or what room there
// was, and what a run again does, which depends on whether the chain records
// its progress.
TEST(DriverTest, AStopLineSaysWhereWhyAndWhatARunAgainDoes) {
    using upgrade::ChainDatabase;
    using upgrade::Language;
    using upgrade::StopCause;
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const struct {
        const char* chain;
        upgrade::StepStop stop;
        std::string line;
        Language language = Language::English;
    } cases[] = {
        {"VarUruzuvozi.dat",
         {StopCause::Refused, 3, ChainDatabase::Arbitrage, "Commit Transaction;", {}, false},
         "Stopped at step 3 of VarUruzuvozi.dat: VarUruzuvozi.dat refused \"Commit Transaction;\" for a reason the "
         "library does not give. The step was rolled back. A run again will likely meet the same refusal, unless the "
         "disk was full or another program held the file. Keep dbupgrade.log for support."},
        {"vemradb.dat",
         {StopCause::TransactionEnded, 54, ChainDatabase::Arbitrage, "insert into T values(1);", {}, true},
         "Stopped at step 54 of vemradb.dat: after \"insert into T values(1);\" failed, VarUruzuvozi.dat had ended "
         "the step's transaction itself, for a reason the library does not give. The step was rolled back. A run "
         "again continues with step 54 but will likely meet the same refusal, unless the disk was full or another "
         "program held the file. Keep dbupgrade.log for support."},
        {"vemradb.dat",
         {StopCause::DiskNearlyFull, 32, ChainDatabase::Main, "", {10 * kMiB, 4 * kMiB}, true},
         "Stopped before step 32 of vemradb.dat: the disk of the databases has 10.0 MiB free, and the step may need "
         "20.0 MiB. Nothing of the step was sent. Free space on the disk, then run dbupgrade again: it continues "
         "with step 32."},
        {"VarUruzuvozi.dat",
         {StopCause::DiskNearlyFull, 23, ChainDatabase::Main, "update T set a=1;", {3 * kMiB / 2, 0}, false},
         "Stopped at step 23 of VarUruzuvozi.dat: \"update T set a=1;\" failed on vemradb.dat with 1.5 MiB free on "
         "the disk of the databases. The step was rolled back. Free space on the disk, then run dbupgrade again."},
        {"VarUruzuvozi.dat",
         {StopCause::Refused, 3, ChainDatabase::Arbitrage, "Commit Transaction;", {}, false},
         Gbk("VarUruzuvozi.dat 在第 3 步停止：VarUruzuvozi.dat 拒绝了 \"Commit Transaction;\"，数据库程序库未说明原因。"
             "该步已回滚。再次运行很可能遇到同样的拒绝，除非当时磁盘已满或文件被其他程序占用。请保留 dbupgrade.log "
             "以便技术支持。"),
         Language::Chinese},
        {"vemradb.dat",
         {StopCause::TransactionEnded, 54, ChainDatabase::Arbitrage, "insert into T values(1);", {}, true},
         Gbk("vemradb.dat 在第 54 步停止：\"insert into T values(1);\" 失败后，VarUruzuvozi.dat 自行结束了该步的事务，"
             "数据库程序库未说明原因。该步已回滚。再次运行会从第 54 步继续，但很可能遇到同样的拒绝，除非当时磁盘已满"
             "或文件被其他程序占用。请保留 dbupgrade.log 以便技术支持。"),
         Language::Chinese},
        {"vemradb.dat",
         {StopCause::DiskNearlyFull, 32, ChainDatabase::Main, "", {10 * kMiB, 4 * kMiB}, true},
         Gbk("vemradb.dat 在第 32 步之前停止：数据库所在磁盘只剩 10.0 MiB 可用空间，而该步可能需要 20.0 MiB。"
             "该步的语句均未发送。请释放磁盘空间，然后重新运行 dbupgrade：它会从第 32 步继续。"),
         Language::Chinese},
        {"VarUruzuvozi.dat",
         {StopCause::DiskNearlyFull, 23, ChainDatabase::Main, "update T set a=1;", {3 * kMiB / 2, 0}, false},
         Gbk("VarUruzuvozi.dat 在第 23 步停止：\"update T set a=1;\" 在 vemradb.dat 上失败，数据库所在磁盘只剩 "
             "1.5 MiB 可用空间。该步已回滚。请释放磁盘空间，然后重新运行 dbupgrade。"),
         Language::Chinese},
    };
    for (const auto& c : cases) {
        const testing_db::ScopedLanguage language(c.language);
        EXPECT_EQ(upgrade::StopLine(c.chain, c.stop), c.line) << testing_db::Utf8(c.line);
    }
}

// A run begins with exactly the engine's check of each file and the version
// reads, each on its own connection, main first; a refused version query
// has its catalogue asked on the same connection.
TEST(DriverTest, ExactQueriesBeforeTheChains) {
    struct Case {
        const char* name;
        std::vector<std::string> refused;  // on the connection named first in `calls` for them
        bool onMain;
        std::vector<Call> calls;           // every call after the opens, up to the main chain
    };
    const Case cases[] = {
        {"both answered", {}, true,
         {{"main", "Query", kQuickCheck}, {"arbitrage-1", "Query", kQuickCheck}, {"main", "Query", kVersionQuery},
          {"arbitrage-1", "Query", kArbitrageVersionQuery}}},
        {"main version refused", {kVersionQuery}, true,
         {{"main", "Query", kQuickCheck}, {"arbitrage-1", "Query", kQuickCheck}, {"main", "Query", kVersionQuery},
          {"main", "Query", kCatalogueQuery}, {"main", "Query", kFirstStepsTablesQuery},
          {"arbitrage-1", "Query", kArbitrageVersionQuery}}},
        {"arbitrage version refused", {kArbitrageVersionQuery}, false,
         {{"main", "Query", kQuickCheck}, {"arbitrage-1", "Query", kQuickCheck}, {"main", "Query", kVersionQuery},
          {"arbitrage-1", "Query", kArbitrageVersionQuery}, {"arbitrage-1", "Query", kCatalogueQuery}}},
    };
    for (const Case& c : cases) {
        DriverRun run;
        RecordingDb& db = c.onMain ? run.main : run.firstArbitrage;
        for (const std::string& statement : c.refused) db.Fail(statement);
        db.Rows(kCatalogueQuery, {{int64_t{0}}});
        db.Rows(kFirstStepsTablesQuery, {{int64_t{4}}});
        run.Run({"300"});
        std::vector<Call> calls;
        for (const Call& call : run.factory.log.calls) {
            if (call.operation != "Open") calls.push_back(call);
        }
        calls.resize(std::min(calls.size(), c.calls.size()));
        EXPECT_EQ(calls, c.calls) << c.name;
        // Then the main chain: the start message, its steps none, its stamp.
        EXPECT_EQ(run.factory.log.Statements("main").at(c.onMain && !c.refused.empty() ? 4 : 2), kMainStamp) << c.name;
    }
}

// A quick check whose first row is not "ok" refuses the run: nothing more is
// sent, the connections are closed, the file is named with the engine's
// finding and the status is 9. A check refused, or one that gives no row, is
// an engine without it: the run goes on.
TEST(DriverTest, QuickCheck) {
    struct Case {
        const char* name;
        bool onMain;
        std::optional<std::vector<std::string>> rows;  // the check's first column; refused without
        upgrade::ExitStatus status;
        std::string errors;
    };
    const Case cases[] = {
        {"main damaged", true, std::vector<std::string>{"*** in database main ***\nPage 7: never used", "row 2"},
         upgrade::kExitUnknownVersionTable,
         // The finding's line end is shown, so that it cannot start a line of the log.
         "vemradb.dat is damaged: the engine's check found \"*** in database main ***\\x0APage 7: never used\". "
         "Nothing was changed: keep the file as it is for support.\n"},
        {"arbitrage damaged", false, std::vector<std::string>{"wrong # of entries in index sqlite_autoindex_arpos_1"},
         upgrade::kExitUnknownVersionTable,
         "VarUruzuvozi.dat is damaged: the engine's check found \"wrong # of entries in index "
         "sqlite_autoindex_arpos_1\". Nothing was changed: keep the file as it is for support.\n"},
        {"main ok", true, std::vector<std::string>{"ok"}, upgrade::kExitDone, ""},
        {"main gives no row", true, std::vector<std::string>{}, upgrade::kExitDone, ""},
        {"main refuses the check", true, std::nullopt, upgrade::kExitDone, ""},
        {"arbitrage refuses the check", false, std::nullopt, upgrade::kExitDone, ""},
    };
    for (const Case& c : cases) {
        DriverRun run;
        run.main.Rows(kVersionQuery, {{int64_t{201}, std::string("p")}});
        run.arbitrage.Rows(kArbitrageVersionQuery, {{int64_t{44}}});
        RecordingDb& db = c.onMain ? run.main : run.firstArbitrage;
        if (c.rows) {
            std::vector<testing_db::Row> rows;
            for (const std::string& row : *c.rows) rows.push_back({row});
            db.Rows(kQuickCheck, rows);
        } else {
            db.Fail(kQuickCheck);
        }
        const std::string output = run.Run({});
        EXPECT_EQ(run.status, c.status) << c.name;
        if (c.status == upgrade::kExitDone) {
            EXPECT_EQ(testing_db::WithoutBackupLine(run.errors).rfind("\nUpgrade complete:", 0), 0u)
                << c.name << ": " << run.errors;
            continue;
        }
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), c.errors) << c.name;
        EXPECT_EQ(output, "") << c.name;
        const std::vector<std::string> checks =
            c.onMain ? std::vector<std::string>{kQuickCheck} : std::vector<std::string>{kQuickCheck, kQuickCheck};
        EXPECT_EQ(run.factory.log.Statements(), checks) << c.name;
        EXPECT_EQ(run.factory.handedOut, 2u) << c.name;
        EXPECT_TRUE(run.main.closed() && run.firstArbitrage.closed()) << c.name;
        EXPECT_TRUE(run.summary.empty()) << c.name;
    }
}

// The verdict on standard error after everything the chains printed, its
// headline last, the summary for the run log, and the exit status: 0 when
// each database holds its layout, its default rows and its final version as
// read back, and every refused statement is explained; else 12, naming what
// differs.
TEST(DriverTest, Verdict) {
    constexpr char kAccountType[] = "ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;";
    // Steps 32 and 40 of the main chain send it to the arbitrage database.
    constexpr char kHedge[] = "ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';";
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        int64_t mainVersion;                   // stored before the run
        std::vector<std::string> mainLacking;  // after the run
        std::vector<std::string> arbitrageLacking;
        std::function<void(DriverRun&)> script;
        upgrade::ExitStatus status;
        std::string errors;
        std::string summary;
    };
    const std::string versions = "vemradb.dat at 201, VarUruzuvozi.dat at 44. ";
    const std::string complete = "Upgrade complete: " + versions;
    const std::string incomplete = "Upgrade finished but incomplete: ";
    const std::string keep = " (listed above). Keep dbupgrade.log for support.";
    // What lacks at the final version came from a step a start version sends again.
    const std::string resendFrom31 =
        " (listed above). dbupgrade 31 sends the steps from 31 on again, or dbupgrade --restore puts a backup back; "
        "keep dbupgrade.log for support.";
    const std::string mainDiffers = "vemradb.dat differs from what the release expects:\n";
    const std::string unexplained = "Refused, and not explained by what the databases hold:\n";
    const auto rowsOf = [](const char* table) {
        for (const upgrade::DefaultRows& rows : upgrade::MainDatabaseDefaultRows()) {
            if (std::string(rows.table) == table) return std::to_string(rows.rows.size());
        }
        return std::string();
    };
    const auto bigUnilateralInsert = [](const std::string& statement) {
        return statement.rfind("insert into BigUnilateralTime", 0) == 0;
    };
    const Case cases[] = {
        {"complete", {}, 201, {}, {}, nullptr, upgrade::kExitDone, "\n" + complete + "No statement was refused.\n",
         complete + "No statement was refused."},
        {"a layout statement refused", {"31"}, 201, {"QUICKINSERTORDER.AccountType"}, {},
         [&](DriverRun& run) { run.main.Fail(kAccountType); }, upgrade::kExitIncomplete,
         "\n" + mainDiffers + "  lacks QUICKINSERTORDER.AccountType\n" + unexplained + "  step 31 of vemradb.dat: " +
             kAccountType + "\n1 statement was refused; none is explained.\n" + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; 1 refused statement is not explained" +
             resendFrom31 + "\n",
         versions + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; 1 refused statement is not explained" +
             resendFrom31},
        {"a refused column that is there", {"31"}, 201, {}, {}, [&](DriverRun& run) { run.main.Fail(kAccountType); },
         upgrade::kExitDone, "\n" + complete + "1 statement was refused; it adds what is already there.\n",
         complete + "1 statement was refused; it adds what is already there."},
        // A column of another type is not what the step adds, though its
        // refusal is explained by it.
        {"a refused column that is there with another type", {"31"}, 201, {}, {},
         [&](DriverRun& run) {
             upgrade::Layout layout = upgrade::MainDatabaseLayout();
             for (upgrade::LayoutEntry& entry : layout) {
                 if (entry.step == 31) entry.columns[0] = {"AccountType", upgrade::Affinity::Text, nullptr};
             }
             HoldLayout(run.main, layout, {}, upgrade::MainDatabaseDefaultRows());
             run.main.Fail(kAccountType);
         },
         upgrade::kExitIncomplete,
         "\n" + mainDiffers +
             "  QUICKINSERTORDER.AccountType is varchar(20) with no default, not integer with default 0\n"
             "1 statement was refused; it adds what is already there.\n" +
             incomplete + "vemradb.dat differs from what the release expects in 1 way" + keep + "\n",
         versions + incomplete + "vemradb.dat differs from what the release expects in 1 way" + keep},
        // The stamps refused over final versions already there: nothing is
        // wanting.
        {"every statement but the queries refused", {"300"}, 201, {}, {},
         [](DriverRun& run) {
             for (RecordingDb* db : {&run.main, &run.firstArbitrage, &run.arbitrage}) {
                 db->FailWhen([](const std::string& statement) {
                     return statement.rfind("select", 0) != 0 && statement.rfind("pragma", 0) != 0;
                 });
             }
         },
         upgrade::kExitDone, "\n" + complete + "1 statement was refused; it stores a version that is there.\n",
         complete + "1 statement was refused; it stores a version that is there."},
        {"every statement refused but the version reads", {"300"}, 201, {}, {},
         [](DriverRun& run) {
             for (RecordingDb* db : {&run.main, &run.firstArbitrage, &run.arbitrage}) {
                 db->FailWhen([](const std::string& statement) {
                     return statement != kVersionQuery && statement != kArbitrageVersionQuery;
                 });
             }
         },
         upgrade::kExitIncomplete,
         "\n" + mainDiffers + "  its tables could not be read\nVarUruzuvozi.dat differs from what the release "
             "expects:\n  its tables could not be read\n" + unexplained + "  VarUruzuvozi.dat, outside the steps: " +
             kArbitrageStamp + "\n1 statement was refused; none is explained.\n" + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; VarUruzuvozi.dat differs from what the "
             "release expects in 1 way; 1 refused statement is not explained" + keep + "\n",
         versions + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; VarUruzuvozi.dat differs from what the "
             "release expects in 1 way; 1 refused statement is not explained" + keep},
        // Each refused statement is listed under the database it was sent
        // to, a main step's with the chain that sent it.
        {"refused on each database, main steps' on the arbitrage one", {"31"}, 201, {"QUICKINSERTORDER.AccountType"},
         {"ArOrder.Hedge"},
         [&](DriverRun& run) {
             run.main.Fail(kAccountType);
             run.firstArbitrage.Fail(kHedge);
             run.arbitrage.Fail(kArbitrageStamp);
         },
         upgrade::kExitIncomplete,
         "\n" + mainDiffers + "  lacks QUICKINSERTORDER.AccountType\nVarUruzuvozi.dat differs from what the release "
             "expects:\n  lacks ArOrder.Hedge\n" + unexplained + "  step 31 of vemradb.dat: " + kAccountType + "\n"
             "  step 32 of vemradb.dat, sent to VarUruzuvozi.dat: " + kHedge + "\n"
             "  step 40 of vemradb.dat, sent to VarUruzuvozi.dat: " + kHedge + "\n"
             "4 statements were refused; 1 stores a version that is there; the others are not explained.\n" +
             incomplete + "vemradb.dat differs from what the release expects in 1 way; VarUruzuvozi.dat differs "
             "from what the release expects in 1 way; 3 refused statements are not explained" + resendFrom31 + "\n",
         versions + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; VarUruzuvozi.dat differs from what the "
             "release expects in 1 way; 3 refused statements are not explained" + resendFrom31},
        // A refused stamp over an older version leaves it unstored.
        {"the main stamp refused", {"300"}, 200, {}, {}, [](DriverRun& run) { run.main.Fail(kMainStamp); },
         upgrade::kExitIncomplete,
         "dbupgrade: vemradb.dat is at version 200; starting from 300 skips step 200, and the run stores 201 all the "
         "same: later only dbupgrade 200 or dbupgrade --restore sends them.\n"
             "\n" + mainDiffers + "  it holds version 200, not 201\nNo statement was refused.\n" + incomplete +
             "vemradb.dat differs from what the release expects in 1 way" + keep + "\n",
         "vemradb.dat not at 201, VarUruzuvozi.dat at 44. " + incomplete +
             "vemradb.dat differs from what the release expects in 1 way" + keep},
        // A stamp the engine took but did not keep, as a trigger that
        // ignores it does: the version read back tells.
        {"the main stamp taken but not stored", {"300"}, 200, {}, {},
         [](DriverRun& run) { run.main.RowsAfter(kMainStamp, kVersionQuery, {{int64_t{200}, std::string("p")}}); },
         upgrade::kExitIncomplete,
         "dbupgrade: vemradb.dat is at version 200; starting from 300 skips step 200, and the run stores 201 all the "
         "same: later only dbupgrade 200 or dbupgrade --restore sends them.\n"
             "\n" + mainDiffers + "  it holds version 200, not 201\nNo statement was refused.\n" + incomplete +
             "vemradb.dat differs from what the release expects in 1 way" + keep + "\n",
         "vemradb.dat not at 201, VarUruzuvozi.dat at 44. " + incomplete +
             "vemradb.dat differs from what the release expects in 1 way" + keep},
        // The last step's record stored 201 already.
        {"the main stamp refused after the last step", {"200"}, 200, {}, {},
         [](DriverRun& run) {
             run.main.FailWhen([sent = 0](const std::string& statement) mutable {
                 return statement == kMainStamp && sent++ == 1;
             });
         },
         upgrade::kExitDone, "\n" + complete + "No statement was refused.\n", complete + "No statement was refused."},
        {"a newer version stamped down", {}, 250, {}, {}, nullptr, upgrade::kExitDone,
         "\nvemradb.dat held version 250, newer than this tool: 201 was stored over it.\n" + complete +
             "No statement was refused.\n",
         complete + "No statement was refused."},
        // Inserts the engine took without keeping their rows, as a trigger
        // that ignores them does.
        {"default rows swallowed", {"300"}, 201, {}, {},
         [](DriverRun& run) { HoldDefaultRows(run.main, {{"LISTCOLUMNS", 585}, {"BigUnilateralTime", 2}}); },
         upgrade::kExitIncomplete,
         "\n" + mainDiffers + "  LISTCOLUMNS lacks 585 of its " + rowsOf("LISTCOLUMNS") +
             " default rows\n  BigUnilateralTime lacks 2 of its 2 default rows\nNo statement was refused.\n" +
             incomplete + "vemradb.dat differs from what the release expects in 2 ways" + keep + "\n",
         versions + incomplete + "vemradb.dat differs from what the release expects in 2 ways" + keep},
        // Inserts refused, as a trigger that aborts them does: explained by
        // rows with their keys, or not.
        {"default row inserts refused over rows with their keys", {"113"}, 201, {}, {},
         [&](DriverRun& run) {
             run.main.FailWhen(bigUnilateralInsert);
             // ID is the table's key.
             run.main.Rows("pragma table_info('BigUnilateralTime');",
                           {{int64_t{0}, std::string("ID"), std::string("INTEGER"), int64_t{0}, testing_db::Null,
                             int64_t{1}},
                            {int64_t{1}, std::string("ExchangeID"), std::string("varchar(31)"), int64_t{0},
                             testing_db::Null, int64_t{0}},
                            {int64_t{2}, std::string("Day"), std::string("integer"), int64_t{0}, testing_db::Null,
                             int64_t{0}},
                            {int64_t{3}, std::string("Month"), std::string("integer"), int64_t{0}, testing_db::Null,
                             int64_t{0}}});
             for (const char* id : {"0", "1"}) {
                 run.main.Rows(std::string("select count(*) from BigUnilateralTime where ID=") + id + ";",
                               {{int64_t{1}}});
             }
         },
         upgrade::kExitDone, "\n" + complete + "3 statements were refused; each adds what is already there.\n",
         complete + "3 statements were refused; each adds what is already there."},
        {"default row inserts refused and their rows not there", {"113"}, 201, {}, {},
         [&](DriverRun& run) {
             run.main.FailWhen(bigUnilateralInsert);
             HoldDefaultRows(run.main, {{"BigUnilateralTime", 2}});
         },
         upgrade::kExitIncomplete,
         "\n" + mainDiffers + "  BigUnilateralTime lacks 2 of its 2 default rows\n" + unexplained +
             "  step 113 of vemradb.dat: insert into BigUnilateralTime values(0,'SHFE',5,0);\n"
             "  step 113 of vemradb.dat: insert into BigUnilateralTime values(1,'CFFEX',0,1);\n"
             "  step 125 of vemradb.dat: insert into BigUnilateralTime values(0,'INE',5,0);\n"
             "3 statements were refused; none is explained.\n" + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; 3 refused statements are not explained" +
             keep + "\n",
         versions + incomplete +
             "vemradb.dat differs from what the release expects in 1 way; 3 refused statements are not explained" +
             keep},
    };
    for (const Case& c : cases) {
        DriverRun run;
        run.main.Rows(kVersionQuery, {{c.mainVersion, std::string("p")}});
        run.arbitrage.Rows(kArbitrageVersionQuery, {{int64_t{44}}});
        run.firstArbitrage.Rows(kArbitrageVersionQuery, {{int64_t{44}}});
        HoldLayout(run.main, upgrade::MainDatabaseLayout(), c.mainLacking, upgrade::MainDatabaseDefaultRows());
        HoldLayout(run.arbitrage, upgrade::ArbitrageDatabaseLayout(), c.arbitrageLacking);
        if (c.script) c.script(run);
        const std::string output = run.Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), c.errors) << c.name;
        EXPECT_EQ(run.summary, c.summary) << c.name;
        // The verdict reads with its queries only, main first, then the
        // arbitrage chain's connection; then both are closed.
        const std::vector<Call>& calls = run.factory.log.calls;
        const auto list = std::find(calls.begin(), calls.end(), Call{"main", "Query", kTableList});
        ASSERT_NE(list, calls.end()) << c.name;
        bool arbitrageReached = false;
        for (auto call = list; call != calls.end() && call->operation != "Close"; ++call) {
            EXPECT_EQ(call->operation, "Query") << c.name;
            EXPECT_TRUE(call->text == kTableList || call->text.rfind("pragma table_info('", 0) == 0 ||
                        call->text.rfind("select ", 0) == 0)
                << c.name << ": " << call->text;
            arbitrageReached = arbitrageReached || call->connection == "arbitrage-2";
            EXPECT_EQ(call->connection, arbitrageReached ? "arbitrage-2" : "main") << c.name;
        }
        EXPECT_TRUE(run.main.closed() && run.arbitrage.closed()) << c.name;
    }
}

// An older client has no arbitrage database: the run creates it, and the
// tables only the client makes are not there. The statements refused for
// their absence are explained by it, and the run is complete.
TEST(DriverTest, AnArbitrageDatabaseTheRunCreatedIsCompleteWithoutTheClientsTables) {
    DriverRun run;
    run.main.Rows(kVersionQuery, {{int64_t{201}, std::string("p")}});
    run.firstArbitrage.Fail(kArbitrageVersionQuery);
    run.firstArbitrage.Rows(kCatalogueQuery, {{int64_t{0}}});
    upgrade::Layout layout;
    for (const upgrade::LayoutEntry& entry : upgrade::ArbitrageDatabaseLayout()) {
        if (Lower(entry.table) != "arorder" && Lower(entry.table) != "arlegorder") layout.push_back(entry);
    }
    HoldLayout(run.arbitrage, layout);
    const auto onClientTables = [](const std::string& statement) {
        const std::string lower = Lower(statement);
        return lower.find("table arorder ") != std::string::npos || lower.find("table arlegorder ") != std::string::npos ||
               lower.find(" on arorder ") != std::string::npos;
    };
    run.firstArbitrage.FailWhen(onClientTables);
    run.arbitrage.FailWhen(onClientTables);
    run.Run({"31"});
    EXPECT_EQ(run.status, upgrade::kExitDone) << run.errors;
    const std::string errors = testing_db::WithoutBackupLine(run.errors);
    const std::string note =
        "\nVarUruzuvozi.dat was created by this run, as for a client that had none: the steps made everything they "
        "make in a new file; ArOrder, ArLegOrder are tables only the client makes.\nUpgrade complete: vemradb.dat at "
        "201, VarUruzuvozi.dat at 44. 55 statements were refused; each changes a table only the client makes.\n";
    EXPECT_EQ(errors, note);
}

// A long list shows a screenful on the console, with how many more the run
// log holds, and the headline last; the log keeps every item.
TEST(DriverTest, ALongListIsCappedOnTheConsoleAndWholeInTheLog) {
    for (const std::string& log : {std::string("dbupgrade.log"), std::string()}) {
        SCOPED_TRACE(log.empty() ? "no log" : log);
        DriverRun run;
        run.recordName = log;
        run.main.Rows(kVersionQuery, {{int64_t{201}, std::string("p")}});
        run.main.FailWhen([](const std::string& statement) { return Lower(statement).rfind("insert into listcolumns", 0) == 0; });
        run.Run({"31"});
        EXPECT_EQ(run.status, upgrade::kExitIncomplete);
        const std::string whole = log.empty() ? testing_db::WithoutBackupLine(run.errors) : run.recorded;
        const std::string shown = testing_db::WithoutBackupLine(run.errors);
        // One item a line, each listed in full in the log.
        size_t items = 0;
        for (size_t at = whole.find("\n  step "); at != std::string::npos; at = whole.find("\n  step ", at + 1)) ++items;
        ASSERT_GT(items, upgrade::kShownItems);
        EXPECT_NE(shown.rfind("\nUpgrade finished but incomplete: " + std::to_string(items) +
                              " refused statements are not explained (listed above). Keep dbupgrade.log for "
                              "support.\n"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.back(), '\n');
        EXPECT_EQ(shown.find("Upgrade finished"), shown.rfind("\n", shown.size() - 2) + 1) << "the headline is last";
        size_t shownItems = 0;
        for (size_t at = shown.find("\n  step "); at != std::string::npos; at = shown.find("\n  step ", at + 1)) {
            ++shownItems;
        }
        if (log.empty()) {
            EXPECT_EQ(shownItems, items);
            EXPECT_EQ(shown.find(" more in "), std::string::npos);
        } else {
            EXPECT_EQ(shownItems, upgrade::kShownItems);
            EXPECT_NE(shown.find("\n  and " + std::to_string(items - upgrade::kShownItems) + " more in dbupgrade.log\n"),
                      std::string::npos)
                << shown;
            // The log has the block whole where the console has it cut.
            EXPECT_EQ(whole.find(" more in "), std::string::npos);
            const auto tail = [](const std::string& text) {
                return text.substr(text.rfind('\n', text.find(" statements were refused")));
            };
            EXPECT_EQ(tail(whole), tail(shown));
        }
    }
}

// The tables that tell the client's main database from another file: each
// one a table the first steps change, counted by one text peers compare
// runs by, as the usage gives it.
TEST(DriverTest, FirstStepsTablesAreThoseTheFirstStepsChange) {
    for (const char* table : upgrade::FirstStepsTables()) {
        bool changed = false;
        for (const upgrade::Step& step : upgrade::MainChainSteps()) {
            if (step.number > 39) break;
            for (const upgrade::Statement& statement : step.statements) {
                changed = changed || Lower(statement.text).find(" " + Lower(table) + " ") != std::string::npos;
            }
        }
        EXPECT_TRUE(changed) << table;
    }
    EXPECT_EQ(upgrade::FirstStepsTablesQuery(),
              "select count(*) from sqlite_master where type='table' and lower(name) in "
              "('quickinsertorder','listcolumns','systemconfigs','configitems');");
}

}  // namespace
