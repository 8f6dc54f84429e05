// One upgrade run over recording connections: the order of factory calls, opens
// and closes, the start version, and the version line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "chains/main/main_chain.h"
#include "driver/command_line.h"
#include "driver/start_version.h"
#include "driver/upgrade_run.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/recorded_pause.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::Call;
using testing_db::Gbk;
using testing_db::RecordingDb;
using testing_db::RecordingFactory;

constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";
constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";
constexpr char kCatalogueQuery[] = "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";

struct DriverRun {
    RecordingFactory factory;
    RecordingDb& main = factory.Add("main");
    RecordingDb& firstArbitrage = factory.Add("arbitrage-1");
    RecordingDb& arbitrage = factory.Add("arbitrage-2");

    DriverRun() { factory.Install(); }

    // Runs the upgrade with `arguments`, giving what it printed.
    std::string Run(std::vector<const char*> arguments) {
        testing_db::CapturedConsole console;
        const upgrade::CommandLine commandLine =
            upgrade::ReadCommandLine(static_cast<int>(arguments.size()), arguments.data());
        status = upgrade::RunUpgrade(&RecordingFactory::Create, commandLine.startVersion, room, backUp);
        errors = console.errors;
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
            if (statement != kVersionQuery && statement != kCatalogueQuery && statement != kMainStamp) return true;
        }
        return false;
    }
    testing_db::ScriptedRoom room;
    upgrade::ExitStatus status = upgrade::kExitDone;
    std::string errors;
    // The versions each backup was given; the backup fails when told to.
    std::vector<upgrade::StoredVersions> backups;
    bool backupFails = false;
    std::function<std::optional<std::string>(const upgrade::StoredVersions&)> backUp =
        [this](const upgrade::StoredVersions& versions) -> std::optional<std::string> {
        backups.push_back(versions);
        if (backupFails) return std::nullopt;
        return "dbupgrade-backup/2026-12-18_23-45-23";
    };
};

// A backup that is always made.
std::optional<std::string> BackedUp(const upgrade::StoredVersions&) { return "backup"; }

// The backup comes before the first write, and only when a step is to be
// sent; a backup that fails stops the run with nothing written.
TEST(DriverTest, BacksUpBeforeTheFirstWriteOnlyWhenAStepIsToBeSent) {
    struct Case {
        std::optional<int64_t> mainVersion;  // nothing: no row
        std::optional<int64_t> arbitrageVersion;
        std::vector<const char*> arguments;
        bool backedUp;
    };
    const Case cases[] = {
        {201, 44, {}, false},
        {250, 50, {}, false},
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
    EXPECT_EQ(run.factory.log.Statements("arbitrage-1"), std::vector<std::string>{kArbitrageVersionQuery});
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

TEST(DriverTest, SecondArbitrageOpenFailingSkipsTheArbitrageChainSilently) {
    DriverRun run;
    run.arbitrage.FailOpen(2);
    const std::string output = run.Run({"300"});
    EXPECT_EQ(run.status, upgrade::kExitDone);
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

// How the start version is chosen: from the one argument, else from the
// main database, else the fallback 11 that runs every main step.
TEST(DriverTest, StartVersionSource) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        bool versionRow;   // verinfo holds version 250
        bool noCursor;     // the version query hands back no cursor
        bool expectQuery;  // the version was read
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
        // The first version query is the run's own, before anything else.
        EXPECT_EQ(std::count(statements.begin(), statements.end(), kVersionQuery), c.expectQuery ? 2 : 1) << c.name;
        EXPECT_EQ(output.find("dbversion:") != std::string::npos, c.expectQuery && c.versionRow) << c.name;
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
    EXPECT_EQ(upgrade::RunUpgrade(&RecordingFactory::Create, 300, room, BackedUp), upgrade::kExitNoConnection);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
    EXPECT_EQ(factory.log.Statements(), (std::vector<std::string>{kVersionQuery, kArbitrageVersionQuery, kMainStamp}));
    EXPECT_TRUE(main.closed());
    EXPECT_TRUE(firstArbitrage.closed());
}

TEST(DriverTest, NoConnectionFromTheFactorySendsNothing) {
    RecordingFactory factory;
    factory.Add("main");
    factory.Install();
    testing_db::ScriptedRoom room;
    EXPECT_EQ(upgrade::RunUpgrade(&RecordingFactory::Create, 300, room, BackedUp), upgrade::kExitNoConnection);
    EXPECT_TRUE(factory.log.Statements().empty());
    EXPECT_TRUE(factory.connections[0]->closed());
}

// Before anything else each database's version query; when one is refused,
// its catalogue tells a missing version table (the run goes on) from one that
// cannot be read now (7) or at all (9), for which nothing is sent. A table
// the catalogue shows has its version query asked once more: a lock that
// ended in between lets it through.
TEST(DriverTest, VersionQueriesBeforeAnythingElse) {
    struct Case {
        const char* name;
        bool onMain;                          // else on the first arbitrage connection
        std::optional<int64_t> catalogue;     // the version query refused, the catalogue's count; or answered
        bool catalogueRefused;
        bool refusedOnce;                     // a second version query is answered
        upgrade::ExitStatus status;
        std::vector<std::string> statements;  // every statement up to the main chain's first step
    };
    const std::vector<std::string> both{kVersionQuery, kArbitrageVersionQuery};
    const Case cases[] = {
        {"main answered", true, std::nullopt, false, false, upgrade::kExitDone, both},
        {"main: no version table", true, 0, false, false, upgrade::kExitDone,
         {kVersionQuery, kCatalogueQuery, kArbitrageVersionQuery}},
        {"main: a version table it cannot read", true, 1, false, false, upgrade::kExitUnknownVersionTable,
         {kVersionQuery, kCatalogueQuery, kVersionQuery}},
        {"main: read on the second try", true, 1, false, true, upgrade::kExitDone,
         {kVersionQuery, kCatalogueQuery, kVersionQuery, kArbitrageVersionQuery}},
        {"main: the catalogue refused too", true, 0, true, false, upgrade::kExitDatabaseBusy,
         {kVersionQuery, kCatalogueQuery}},
        {"arbitrage: no version table", false, 0, false, false, upgrade::kExitDone,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery}},
        {"arbitrage: a version table it cannot read", false, 2, false, false, upgrade::kExitUnknownVersionTable,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery, kArbitrageVersionQuery}},
        {"arbitrage: read on the second try", false, 1, false, true, upgrade::kExitDone,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery, kArbitrageVersionQuery}},
        {"arbitrage: the catalogue refused too", false, 0, true, false, upgrade::kExitDatabaseBusy,
         {kVersionQuery, kArbitrageVersionQuery, kCatalogueQuery}},
    };
    for (const Case& c : cases) {
        DriverRun run;
        RecordingDb& db = c.onMain ? run.main : run.firstArbitrage;
        if (c.catalogue) {
            const std::string versionQuery = c.onMain ? kVersionQuery : kArbitrageVersionQuery;
            db.FailWhen([&c, versionQuery, refusals = 0](const std::string& statement) mutable {
                if (statement == kCatalogueQuery) return c.catalogueRefused;
                return statement == versionQuery && (!c.refusedOnce || refusals++ == 0);
            });
            db.Rows(kCatalogueQuery, {{*c.catalogue}});
        }
        run.main.Rows(kVersionQuery, {{int64_t{300}, std::string("p")}});
        const std::string output = run.Run({"300"});
        EXPECT_EQ(run.status, c.status) << c.name;
        std::vector<std::string> sent = run.factory.log.Statements();
        sent.resize(std::min(sent.size(), c.statements.size() + 1));
        std::vector<std::string> expected = c.statements;
        if (c.status == upgrade::kExitDone) {
            expected.push_back(kMainStamp);
        } else {
            EXPECT_EQ(output, "") << c.name;
            EXPECT_NE(run.errors.find(c.onMain ? "vemradb.dat" : "VarUruzuvozi.dat"), std::string::npos) << c.name;
            EXPECT_TRUE(run.main.closed() && run.firstArbitrage.closed()) << c.name;
        }
        EXPECT_EQ(sent, expected) << c.name;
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
              "Stopped at step 200 of vemradb.dat: vemradb.dat refused \"update verinfo set dbversion=201;\". The disk "
              "may be full, or another program, such as the client, may hold the file. The step was rolled back. Free "
              "space on the disk or close the client, then run dbupgrade again: it continues with step 200.\n");
}

}  // namespace
