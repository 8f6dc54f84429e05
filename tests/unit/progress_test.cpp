// The progress of a chain: the line it shows, the lines of a chain's start
// and end where standard error is no console, and the step loop reporting
// its steps, statements and the rows of the procedures' row loops.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chains/common/row_loop.h"
#include "chains/common/run_steps.h"
#include "console/progress.h"
#include "tests/support/captured_console.h"
#include "tests/support/gbk.h"
#include "tests/support/scoped_language.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::Gbk;
using upgrade::Language;
using upgrade::Progress;
using upgrade::ProgressState;

TEST(ProgressTest, TheLineShowsTheChainTheStepTheRowsAndALongStatement) {
    const struct {
        ProgressState state;
        std::string line;
        Language language = Language::English;
    } cases[] = {
        {{}, ""},
        // Outside a chain, a line only while a statement waits.
        {{.activity = "Reading the databases", .chain = {}, .steps = 0, .ordinal = 0, .step = 0, .rows = 0,
          .stepSeconds = 0, .waitedSeconds = {}},
         ""},
        {{.activity = "Reading the databases", .chain = {}, .steps = 0, .ordinal = 0, .step = 0, .rows = 0,
          .stepSeconds = 0, .waitedSeconds = 5},
         "Reading the databases, waiting for the engine for 5 s"},
        // A wait of the tool's own says at once what it waits for.
        {{.activity = "vemradb.dat upgraded; the client's pause of 2 s before VarUruzuvozi.dat",
          .activityShown = true, .chain = {}, .steps = 0, .ordinal = 0, .step = 0, .rows = 0, .stepSeconds = 0,
          .waitedSeconds = {}},
         "vemradb.dat upgraded; the client's pause of 2 s before VarUruzuvozi.dat"},
        {{.activity = {}, .chain = "vemradb.dat", .steps = 169, .ordinal = 0, .step = 0, .rows = 0, .stepSeconds = 0,
          .waitedSeconds = {}},
         ""},
        {{.activity = {}, .chain = "vemradb.dat", .steps = 169, .ordinal = 1, .step = 31, .rows = 0, .stepSeconds = 0,
          .waitedSeconds = {}},
         "vemradb.dat: step 31, 1 of 169"},
        {{.activity = {}, .chain = "VarUruzuvozi.dat", .steps = 44, .ordinal = 24, .step = 23, .rows = 1, .stepSeconds = 0,
          .waitedSeconds = {}},
         "VarUruzuvozi.dat: step 23, 24 of 44, 1 row"},
        {{.activity = {}, .chain = "VarUruzuvozi.dat", .steps = 44, .ordinal = 24, .step = 23, .rows = 250000, .stepSeconds = 7,
          .waitedSeconds = {}},
         "VarUruzuvozi.dat: step 23, 24 of 44, 250000 rows, 7 s"},
        {{.activity = {}, .chain = "vemradb.dat", .steps = 169, .ordinal = 2, .step = 32, .rows = 0, .stepSeconds = 4,
          .waitedSeconds = 4},
         "vemradb.dat: step 32, 2 of 169, 4 s, waiting for the engine for 4 s"},
        // Cut to one console line, so that a carriage return rewrites it.
        {{.activity = {}, .chain = "VarUruzuvozi.dat", .steps = 44, .ordinal = 24, .step = 23, .rows = 18446744073709551615u,
          .stepSeconds = 0, .waitedSeconds = 1234567890123},
         "VarUruzuvozi.dat: step 23, 24 of 44, 18446744073709551615 rows, waiting for the"},
        {{.activity = {}, .chain = "vemradb.dat", .steps = 169, .ordinal = 2, .step = 32, .rows = 1, .stepSeconds = 4,
          .waitedSeconds = 4},
         Gbk("vemradb.dat：第 32 步，2/169，1 行，4 秒，已等待数据库引擎 4 秒"), Language::Chinese},
        // A Chinese character is two bytes and two columns: the cut keeps it
        // whole or leaves it out.
        {{.activity = {}, .chain = "VarUruzuvozi.dat", .steps = 44, .ordinal = 24, .step = 23, .rows = 999999999999999999u,
          .stepSeconds = 7, .waitedSeconds = 1234567890123},
         Gbk("VarUruzuvozi.dat：第 23 步，24/44，999999999999999999 行，7 秒，已等待数据库引"), Language::Chinese},
    };
    for (const auto& c : cases) {
        const testing_db::ScopedLanguage language(c.language);
        EXPECT_EQ(Progress::Line(c.state), c.line) << testing_db::Utf8(c.line);
    }
}

// Where standard error is no console: a line as each chain starts and ends,
// nothing drawn.
TEST(ProgressTest, ANonConsoleGetsOneLineAtTheStartAndOneAtTheEnd) {
    testing_db::CapturedConsole console;
    Progress progress(false);
    progress.ChainStarted("vemradb.dat", 2, 31);
    progress.StepStarted(31);
    progress.RowVisited();
    progress.StepStarted(32);
    EXPECT_EQ(Progress::Line(progress.Now()), "vemradb.dat: step 32, 2 of 2");
    progress.ChainEnded(2);
    progress.ChainStarted("VarUruzuvozi.dat", 1, 0);
    progress.StepStarted(0);
    progress.ChainEnded(0);
    EXPECT_EQ(console.progress,
              "Upgrading vemradb.dat: 2 steps from step 31.\nvemradb.dat: 2 of 2 steps sent.\n"
              "Upgrading VarUruzuvozi.dat: 1 step from step 0.\nVarUruzuvozi.dat: 0 of 1 steps sent.\n");
    EXPECT_EQ(console.errors, "");
    EXPECT_EQ(Progress::Line(progress.Now()), "");
}

// The lines the drawing thread shows, as a console would get them.
class ShownLines final : public upgrade::ConsoleSink {
public:
    ShownLines() : replaced_(upgrade::SwapConsoleSink(*this)) {}
    ~ShownLines() { upgrade::SwapConsoleSink(replaced_); }
    void Write(upgrade::ConsoleStream, std::string_view) override {}
    void ShowProgress(std::string_view line) override {
        const std::lock_guard lock(mutex_);
        shown_.emplace_back(line);
    }
    std::vector<std::string> Shown() {
        const std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    upgrade::ConsoleSink& replaced_;
    std::mutex mutex_;
    std::vector<std::string> shown_;
};

// On a console a thread of its own draws the line a few times a second,
// during a statement as well, and takes it away at the chain's end.
TEST(ProgressTest, OnAConsoleTheLineIsDrawnWhileAStatementRuns) {
    ShownLines console;
    {
        Progress progress(true);
        progress.ChainStarted("vemradb.dat", 3, 31);
        progress.StepStarted(31);
        progress.StatementStarted();
        std::this_thread::sleep_for(std::chrono::milliseconds(6 * Progress::kRedrawMilliseconds));
        const std::vector<std::string> shown = console.Shown();
        // At most one drawing each period, and some in six.
        EXPECT_GE(shown.size(), 2u);
        EXPECT_LE(shown.size(), 7u);
        // After a second, the step's time as well.
        for (const std::string& line : shown) EXPECT_TRUE(line.starts_with("vemradb.dat: step 31, 1 of 3")) << line;
        EXPECT_TRUE(shown.back().ends_with(", 1 s")) << shown.back();
        progress.StatementEnded();
        progress.ChainEnded(1);
        EXPECT_EQ(console.Shown().back(), "");
    }
    EXPECT_EQ(console.Shown().back(), "");
}

// The step loop reports each step, and the rows a procedure's row loop
// visits on the step's connections, with no query of its own.
TEST(ProgressTest, TheStepLoopReportsItsStepsAndTheRowsItsProceduresVisit) {
    static Progress* seen = nullptr;
    static uint64_t rowsSeen = 0;
    testing_db::RecordingDatabases run;
    run.main.Rows("select ID from t;", {{int64_t{1}}, {int64_t{2}}, {int64_t{3}}});
    const std::vector<upgrade::Step> steps = {
        {1, upgrade::R2, {"a"}},
        {2,
         [](const upgrade::Databases& databases) {
             upgrade::ForEachRow(databases.main, "select ID from t;", [](DbResultSet&) {});
             rowsSeen = seen->Now().rows;
         }},
    };
    seen = &run.progress;
    testing_db::CapturedConsole console;
    upgrade::RunSteps(steps, 0, run.databases, {upgrade::ChainDatabase::Main, "main.db", "update v set v=%d;", 3, true},
                      run.room, run.progress);
    EXPECT_EQ(rowsSeen, 3u);
    EXPECT_EQ(console.progress, "Upgrading main.db: 2 steps from step 1.\nmain.db: 2 of 2 steps sent.\n");
    // Only the steps' own statements and the procedure's query were sent.
    EXPECT_EQ(run.log.calls.size(), 8u);
}

}  // namespace
