// The status report over recording connections: the steps a run from a
// version would send and how they are shown, and the report's calls: opens
// that never create, queries only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/run_steps.h"
#include "chains/main/main_chain.h"
#include "driver/exit_status.h"
#include "driver/status_command.h"
#include "driver/status_report.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"
#include "tests/support/scoped_language.h"

namespace {

using testing_db::Call;
using testing_db::RecordingDb;
using testing_db::RecordingFactory;

// Checks which steps a stored version leaves to send, then what the report reads, counts and says
// about each database. The report tests script two recording connections, run ReadStatus once per
// case and compare the call log and the result. The scripted answers steer the report: a refused
// version query leads to the catalogue, and a refused catalogue ends the questions to that file.
// The exit status comes in two stages: ReadStatus says whether the files could be read, and
// StatusExitStatus weighs that against warnings and pending steps. A case's script must be in
// place before its run.
std::vector<int> NumbersToSend(const std::vector<upgrade::Step>& steps, int32_t version) {
    std::vector<int> numbers;
    // Copies the numbers out, so no pointer to a step leaves the function and a caller may pass a
    // temporary table.
    for (const upgrade::Step* step : upgrade::StepsToSend(steps, version)) numbers.push_back(step->number);
    return numbers;
}

// The steps a run from a version sends, in table order, and how they are
// shown: the main table holds 120 before 119 and has no step 128.
TEST(StepsToSendTest, FromEachVersionTheStepsAtOrAboveIt) {
    const std::vector<upgrade::Step>& main = upgrade::MainChainSteps();
    struct Case {
        int32_t version;
        size_t count;
        const char* ranges;
    };
    // The counts follow from the ranges: 31-127 is 97 steps and 129-200 is 72, together 169. From
    // 118 it is 10 + 72 = 82. From 128, a number without a step, the 72 from 129 on remain. The
    // lowest and highest 32-bit values show that a version far outside the table gives every step
    // or none.
    const Case mainCases[] = {
        {-2147483647 - 1, 169, "31-127, 129-200"},
        {0, 169, "31-127, 129-200"},
        {31, 169, "31-127, 129-200"},
        {118, 82, "118-127, 129-200"},
        {119, 81, "119-127, 129-200"},
        {120, 80, "120-127, 129-200"},
        {121, 79, "121-127, 129-200"},
        {128, 72, "129-200"},
        {150, 51, "150-200"},
        {200, 1, "200"},
        {201, 0, ""},
        {2147483647, 0, ""},
    };
    for (const Case& c : mainCases) {
        const std::vector<int> numbers = NumbersToSend(main, c.version);
        EXPECT_EQ(numbers.size(), c.count) << c.version;
        EXPECT_EQ(upgrade::StepRanges(numbers), c.ranges) << c.version;
    }
    const std::vector<int> from119 = NumbersToSend(main, 119);
    // Stops the test here when there are fewer than three numbers, because begin() + 3 below would
    // run past the end.
    ASSERT_GE(from119.size(), 3u);
    // From 119 the table order is kept, 120 before 119. From 120, step 119 is left out although it
    // stands after 120 in the table: each step's own number decides, not its place.
    EXPECT_EQ(std::vector<int>(from119.begin(), from119.begin() + 3), (std::vector<int>{120, 119, 121}));
    EXPECT_EQ(upgrade::StepRanges(NumbersToSend(upgrade::ArbitrageChainSteps(), 0)), "0-43");
    EXPECT_EQ(upgrade::StepRanges(NumbersToSend(upgrade::ArbitrageChainSteps(), 43)), "43");
    // The ranges are sorted first, whatever order the numbers come in: 5, 3 and 4 join into 3-5,
    // while 7 and 9 stay alone because 8 is not there.
    EXPECT_EQ(upgrade::StepRanges({5, 3, 9, 4, 7}), "3-5, 7, 9");
}

// These texts serve both as keys for the scripted answers and as the expected calls, so they must
// equal what the report sends, character for character.
constexpr char kQuickCheck[] = "pragma quick_check;";
constexpr char kMainVersionQuery[] = "select dbversion,productver from verinfo;";
// Asked of both databases. Comparing lower(name) lets one text find the table whether it was
// created as verinfo or as verInfo.
constexpr char kVersionTableQuery[] = "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";
constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";
constexpr char kPositionTableQuery[] = "select count(*) from sqlite_master where name='arpos';";
constexpr char kTableListQuery[] = "select name from sqlite_master where type='table';";

struct StatusRun {
    // Must stay the first member: the two references below are initialised from it in declaration
    // order. That order also makes main the first connection added and arbitrage the second.
    RecordingFactory factory;
    RecordingDb& main = factory.Add("main");
    RecordingDb& arbitrage = factory.Add("arbitrage");

    StatusRun() { factory.Install(); }

    upgrade::StatusResult Run() {
        // Has to exist before ReadStatus is called, so that anything printed during the call is
        // caught. The report hands its text back in the result, hence the check that standard
        // output stayed empty.
        testing_db::CapturedConsole console;
        const upgrade::StatusResult result = upgrade::ReadStatus(&RecordingFactory::Create);
        EXPECT_EQ(console.output, "");
        output = result.text;
        // Copied out here because the console is local and gone once Run returns.
        errors = console.errors;
        return result;
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        // Close has no text, so its entry ends in a space: "main Close ".
        for (const Call& call : factory.log.calls) calls.push_back(call.connection + " " + call.operation + " " + call.text);
        return calls;
    }
    std::string output;
    std::string errors;
};

// Each case: what the connections answer, the calls the report makes, its
// exit status and what it found. Every file is opened once with flags 2,
// never created.
TEST(StatusReportTest, OpensWithoutCreatingAndOnlyQueries) {
    struct Found {
        // Empty when no version could be read. The number of steps then depends on why: all of
        // them when there is no version table, none when the file did not answer.
        std::optional<int64_t> mainVersion;
        std::optional<int64_t> arbitrageVersion;
        size_t mainSteps;
        size_t arbitrageSteps;
        bool warning;
    };
    struct Case {
        const char* name;
        void (*script)(StatusRun&);
        std::vector<std::string> calls;
        int exitStatus;
        Found found;
    };
    // The step counts follow from the versions: main at 150 leaves 150-200, which is 51 steps, and
    // arbitrage at 20 leaves 20-43, which is 24.
    const Case cases[] = {
        {"both versions stored",
         [](StatusRun& run) {
             run.main.Rows(kMainVersionQuery, {{int64_t{150}, std::string("p")}});
             run.arbitrage.Rows(kArbitrageVersionQuery, {{int64_t{20}}});
         },
         {"main Open vemradb.dat,1,2", std::string("main Query ") + kQuickCheck,
          std::string("main Query ") + kMainVersionQuery,
          std::string("main Query ") + kTableListQuery, "arbitrage Open VarUruzuvozi.dat,1,2",
          std::string("arbitrage Query ") + kQuickCheck, std::string("arbitrage Query ") + kArbitrageVersionQuery, std::string("arbitrage Query ") + kTableListQuery,
          "main Close ", "arbitrage Close "},
         upgrade::kExitDone,
         {150, 20, 51, 24, false}},
        {"no version tables: the catalogues and arpos are looked up",
         [](StatusRun& run) {
             // A refused version query together with a catalogue count of 0 means there is no
             // version table, so the whole chain is due: 169 main steps and 44 arbitrage steps.
             run.main.Fail(kMainVersionQuery);
             run.main.Rows(kVersionTableQuery, {{int64_t{0}}});
             run.arbitrage.Fail(kArbitrageVersionQuery);
             run.arbitrage.Rows(kVersionTableQuery, {{int64_t{0}}});
             run.arbitrage.Rows(kPositionTableQuery, {{int64_t{1}}});
         },
         {"main Open vemradb.dat,1,2", std::string("main Query ") + kQuickCheck,
          std::string("main Query ") + kMainVersionQuery,
          std::string("main Query ") + kVersionTableQuery, std::string("main Query ") + kTableListQuery,
          "arbitrage Open VarUruzuvozi.dat,1,2", std::string("arbitrage Query ") + kQuickCheck,
          std::string("arbitrage Query ") + kArbitrageVersionQuery,
          std::string("arbitrage Query ") + kVersionTableQuery, std::string("arbitrage Query ") + kPositionTableQuery,
          std::string("arbitrage Query ") + kTableListQuery, "main Close ", "arbitrage Close "},
         upgrade::kExitDone,
         {std::nullopt, std::nullopt, 169, 44, true}},
        {"files that open but answer nothing",
         [](StatusRun& run) {
             // The opens succeed but every query is refused. Once the catalogue query fails too,
             // the report asks that file nothing more, not even for its table list, and counts no
             // steps for it.
             run.main.FailEverything();
             run.arbitrage.FailEverything();
         },
         {"main Open vemradb.dat,1,2", std::string("main Query ") + kQuickCheck,
          std::string("main Query ") + kMainVersionQuery,
          std::string("main Query ") + kVersionTableQuery, "arbitrage Open VarUruzuvozi.dat,1,2",
          std::string("arbitrage Query ") + kQuickCheck, std::string("arbitrage Query ") + kArbitrageVersionQuery, std::string("arbitrage Query ") + kVersionTableQuery,
          "main Close ", "arbitrage Close "},
         upgrade::kExitDatabaseUnreadable,
         {std::nullopt, std::nullopt, 0, 0, false}},
        {"files that do not open are not opened again to create them",
         [](StatusRun& run) {
             // Refuses an open with flags 2. A second try with other flags would appear in the log
             // as another Open and fail the comparison of calls.
             run.main.FailOpen(2);
             run.arbitrage.FailOpen(2);
         },
         {"main Open vemradb.dat,1,2", "arbitrage Open VarUruzuvozi.dat,1,2", "main Close ", "arbitrage Close "},
         upgrade::kExitDatabaseUnreadable,
         // No arbitrage file here: a run creates it and sends it every step.
         {std::nullopt, std::nullopt, 0, 44, false}},
    };
    for (const Case& c : cases) {
        // A new run for each case, since the call log and the scripted answers belong to its
        // factory.
        StatusRun run;
        c.script(run);
        const upgrade::StatusResult result = run.Run();
        EXPECT_EQ(result.status, c.exitStatus) << c.name;
        EXPECT_EQ(result.main.storedVersion, c.found.mainVersion) << c.name;
        EXPECT_EQ(result.arbitrage.storedVersion, c.found.arbitrageVersion) << c.name;
        EXPECT_EQ(result.main.stepsToSend.size(), c.found.mainSteps) << c.name;
        EXPECT_EQ(result.arbitrage.stepsToSend.size(), c.found.arbitrageSteps) << c.name;
        EXPECT_EQ(result.Warning(), c.found.warning) << c.name;
        EXPECT_EQ(result.StepsPending(), c.found.mainSteps + c.found.arbitrageSteps != 0) << c.name;
        EXPECT_EQ(run.Calls(), c.calls) << c.name;
        // Each cursor a query handed out must be closed again, also when queries were refused.
        EXPECT_EQ(run.main.openCursors() + run.arbitrage.openCursors(), 0) << c.name;
        EXPECT_EQ(run.errors, "") << c.name;
    }
}

// What a run would refuse without sending a step is said as such: a file the
// engine's quick check finds damaged, a version table it cannot read.
TEST(StatusReportTest, WhatARunRefusesIsAWarningNotAStepCount) {
    struct Case {
        upgrade::Language language;
        std::string damaged;
        std::string unknownVersionTable;
        // Text that must not appear in the output: 44 would be the arbitrage steps of a database
        // without a version, which a run does not send here.
        std::string stepCount;
    };
    const Case cases[] = {
        {upgrade::Language::English,
         "vemradb.dat (main database)\n"
         "  warning: damaged: the engine's check found \"*** in database main ***\\x0APage 7: "
         "never used\"; a run refuses it (exit status 9): keep the file for support\n"
         "  stored version 150, product version p\n",
         "  version row cannot be read\n"
         "  this tool brings it to 44\n"
         "  warning: a run refuses a version table it cannot read and sends no step (exit "
         "status 9): keep the file for support\n",
         "a plain run sends 44 steps"},
        {upgrade::Language::Chinese,
         testing_db::Gbk("vemradb.dat（主数据库）\n"
                         "  警告：文件已损坏：数据库引擎的检查发现“*** in database main ***\\x0APage 7: never "
                         "used”；运行会拒绝处理它（退出状态 9）：请保留该文件以便技术支持\n"
                         "  存储的版本 150，产品版本 p\n"),
         testing_db::Gbk("  无法读取版本行\n"
                         "  本工具将其升级到 44\n"
                         "  警告：运行会拒绝无法读取的版本表，不发送任何步骤（退出状态 9）：请保留该文件以便技术支持\n"),
         testing_db::Gbk("直接运行将发送 44 个步骤")},
    };
    for (const Case& c : cases) {
        // Must be in force while ReadStatus runs, because the report's text is put together there.
        const testing_db::ScopedLanguage language(c.language);
        StatusRun run;
        // A first row other than "ok" marks the file as damaged. Its line end must come out as
        // \x0A, so that the finding stays on one line. The stored version 150 is still read and
        // shown.
        run.main.Rows(kQuickCheck, {{std::string("*** in database main ***\nPage 7: never used")}});
        run.main.Rows(kMainVersionQuery, {{int64_t{150}, std::string("p")}});
        run.arbitrage.Fail(kArbitrageVersionQuery);
        // The catalogue counts one version table although its query was refused, so the table is
        // there but unreadable. With a count of 0 the report would take all 44 steps as due.
        run.arbitrage.Rows(kVersionTableQuery, {{int64_t{1}}});
        run.arbitrage.Rows(kPositionTableQuery, {{int64_t{0}}});
        const upgrade::StatusResult result = run.Run();
        // Both files answered, so the report itself ends as done. The warnings change the exit
        // status only later, in StatusExitStatus.
        EXPECT_EQ(result.status, upgrade::kExitDone);
        EXPECT_TRUE(result.main.warning);
        EXPECT_TRUE(result.arbitrage.warning);
        EXPECT_TRUE(result.arbitrage.stepsToSend.empty());
        // The output is in GBK for Chinese, so a failure message shows it converted to UTF-8.
        EXPECT_NE(run.output.find(c.damaged), std::string::npos) << testing_db::Utf8(run.output);
        EXPECT_NE(run.output.find(c.unknownVersionTable), std::string::npos) << testing_db::Utf8(run.output);
        EXPECT_EQ(run.output.find(c.stepCount), std::string::npos) << testing_db::Utf8(run.output);
    }
}

TEST(StatusReportTest, NoConnectionFromTheFactoryIsTheUpgradesError) {
    // The factory gives no connection at all, or only the first of the two.
    for (const size_t connections : {0, 1}) {
        RecordingFactory factory;
        for (size_t i = 0; i < connections; ++i) factory.Add("main");
        factory.Install();
        testing_db::CapturedConsole console;
        EXPECT_EQ(upgrade::ReadStatus(&RecordingFactory::Create).status, upgrade::kExitNoConnection);
        EXPECT_EQ(console.output, "");
        EXPECT_EQ(console.errors, "\nThe database library libvemradb.so gave no connection from CreateVemraDB.\n");
        // Close is the one operation allowed: with one connection handed out, an Open in the log
        // would mean that a file was touched before both connections were there.
        for (const Call& call : factory.log.calls) EXPECT_EQ(call.operation, "Close") << connections;
    }
}

// A file that did not answer outweighs a warning, a warning outweighs
// pending steps, and either outweighs up to date.
TEST(StatusExitStatusTest, TheStrongestFindingGivesTheStatus) {
    struct Case {
        upgrade::ExitStatus reportStatus;
        bool stepsPending;
        bool reportWarns;
        bool checksWarn;
        upgrade::ExitStatus expected;
    };
    // The last three rows show that a status other than done passes through unchanged, whatever
    // the steps and warnings say.
    const Case cases[] = {
        {upgrade::kExitDone, false, false, false, upgrade::kExitStatusUpToDate},
        {upgrade::kExitDone, true, false, false, upgrade::kExitStatusStepsPending},
        {upgrade::kExitDone, false, true, false, upgrade::kExitStatusWarning},
        {upgrade::kExitDone, false, false, true, upgrade::kExitStatusWarning},
        {upgrade::kExitDone, true, true, false, upgrade::kExitStatusWarning},
        {upgrade::kExitDone, true, false, true, upgrade::kExitStatusWarning},
        {upgrade::kExitDatabaseUnreadable, true, true, true, upgrade::kExitDatabaseUnreadable},
        {upgrade::kExitLibraryNotBound, false, false, true, upgrade::kExitLibraryNotBound},
        {upgrade::kExitNoConnection, false, false, false, upgrade::kExitNoConnection},
    };
    for (const Case& c : cases) {
        upgrade::StatusResult report;
        report.status = c.reportStatus;
        // One step on either database is enough to be pending, and a warning on either one counts.
        // The steps are put on main and the warning on arbitrage, so both sides are covered.
        if (c.stepsPending) report.main.stepsToSend = {200};
        report.arbitrage.warning = c.reportWarns;
        EXPECT_EQ(upgrade::StatusExitStatus(report, c.checksWarn), c.expected)
            << c.reportStatus << c.stepsPending << c.reportWarns << c.checksWarn;
    }
}

}  // namespace
