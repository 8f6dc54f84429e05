// dbupgrade.lock on real runs: while another process holds it, a run sends
// nothing, loads no library, leaves the databases and the run log as they are
// and exits with status 7; two runs started together never both run; a lock
// file left by a run that ended stops nothing; --status tells a run in
// progress from one that did not finish, and never creates the file.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using reliability::FileHolder;
using testing_db::ScratchDirectory;

// Each test builds the sample databases in a fresh scratch directory, puts the lock file and the
// run log into a chosen state, starts the tool and judges it from outside, by exit status, printed
// text, statement log and file bytes. Three suites take their cases from tables, whose expected
// texts follow from the log constants below; the race of two runs and the lock that cannot be
// given are plain tests. A held lock lasts as long as its FileHolder, so the holder is declared
// before the run it is to affect and in a scope that outlives it.
constexpr int kExitRunLockHeld = 7;

// A run log whose last run is in progress (or was killed), and one whose last
// run ended.
constexpr char kLogOfARunInProgress[] =
    "\x1e[2026-12-18 19:46:04] dbupgrade 1.0.0 started: dbupgrade\n"
    "Upgrading";
// The closing line makes 19:40:00 the start of a finished run, so it must never be reported as the
// start of the one holding the lock. The \x1e escape ends at '[' because that is no hex digit.
constexpr char kLogOfARunThatEnded[] =
    "\x1e[2026-12-18 19:40:00] dbupgrade 1.0.0 started: dbupgrade\n"
    "\x1e[2026-12-18 19:40:05] dbupgrade ended with exit status 0\n";

// A null log leaves no file at all, which is a different case from an empty one. The temporary
// stream closes at the end of the statement, so the bytes are in the file before the tool starts.
void WriteLog(const fs::path& dir, const char* log) {
    if (log != nullptr) std::ofstream(dir / "dbupgrade.log", std::ios::binary) << log;
}

// Keeps a missing file (nullopt) apart from an empty one (an empty string), so a run that merely
// created the file is noticed.
std::optional<std::string> BytesIfThere(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return reliability::ReadBytes(file);
}

struct HeldCase {
    const char* name;
    const char* log;  // the run log's bytes, nullptr for none
    // The whole of standard error, compared exactly, line end included.
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeldCase; without it a failure would show the object's raw bytes.
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldLockTest : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldLockTest, SecondRunSendsAndWritesNothing) {
    const HeldCase& c = GetParam();
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    WriteLog(dir.path(), c.log);
    // Held to the end of the test, so it covers both runs below.
    const FileHolder holder(dir / "dbupgrade.lock", FileHolder::Kind::Flock);
    const std::string mainBefore = reliability::ReadBytes(dir / "vemradb.dat");
    const std::string arbitrageBefore = reliability::ReadBytes(dir / "VarUruzuvozi.dat");
    // A directory of its own keeps the statement log out of the one under test.
    const ScratchDirectory logs;

    // The 0 lets the run go to its own end; the Killed case below passes 1 and expects SIGKILL.
    const testing_db::ToolRun run = reliability::RunInterruptible(dir.path(), logs / "statements.log", 0);
    EXPECT_EQ(run.exitStatus, kExitRunLockHeld) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.line);
    EXPECT_TRUE(reliability::ReadStatementLog(logs / "statements.log").empty());
    EXPECT_EQ(reliability::ReadBytes(dir / "vemradb.dat"), mainBefore);
    EXPECT_EQ(reliability::ReadBytes(dir / "VarUruzuvozi.dat"), arbitrageBefore);
    // With no log beforehand the expected value is nullopt: the refused run must not create one
    // either.
    EXPECT_EQ(BytesIfThere(dir / "dbupgrade.log"), c.log != nullptr ? std::optional<std::string>(c.log) : std::nullopt);

    // The library is not even looked for: without one the status is the same.
    const testing_db::ToolRun withoutLibrary = testing_db::RunTool(dir.path(), {}, {.libraryBeside = false});
    // With the lock free, a run without the library exits with 2, so 7 here shows that the lock is
    // checked first.
    EXPECT_EQ(withoutLibrary.exitStatus, kExitRunLockHeld) << withoutLibrary.errors;
    EXPECT_EQ(withoutLibrary.errors, c.line);
}

// The time appears only when the last record has no closing line. The case names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, HeldLockTest,
    testing::Values(
        HeldCase{"RunInProgressRecorded", kLogOfARunInProgress,
                 "Another dbupgrade is running in this directory since 2026-12-18 19:46:04; wait for it to end.\n"},
        // The run holding the lock has not written its header yet, or cannot.
        HeldCase{"LastRecordedRunEnded", kLogOfARunThatEnded,
                 "Another dbupgrade is running in this directory; wait for it to end.\n"},
        HeldCase{"NoRunLog", nullptr, "Another dbupgrade is running in this directory; wait for it to end.\n"}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Each run's header and closing line in the run log, in order: 'S' and 'E'.
std::string RecordLines(const fs::path& dir) {
    static const std::regex header(R"(^\x1e\[[^\]]+\] dbupgrade [^\n]* started: )");
    static const std::regex closing(R"(^\x1e\[[^\]]+\] dbupgrade ended with exit status )");
    std::istringstream log(reliability::ReadBytes(dir / "dbupgrade.log"));
    std::string kinds;
    // A last line without a line end is read too. kLogOfARunThatEnded would give "SE" and
    // kLogOfARunInProgress "S"; two runs overlapping would show as "SSEE".
    for (std::string line; std::getline(log, line);) {
        if (std::regex_search(line, header)) kinds += 'S';
        if (std::regex_search(line, closing)) kinds += 'E';
    }
    return kinds;
}

TEST(RunLockTest, TwoRunsStartedTogetherNeverBothRun) {
    ScratchDirectory reference;
    testing_db::BuildSampleDatabases(reference.path());
    // One undisturbed run gives the contents that the race must also end with.
    ASSERT_EQ(testing_db::RunTool(reference.path()).exitStatus, 0);

    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolOptions place{.library = reliability::kInterruptingLibrary};
    // Puts the tool and the library in place before the race, since the threads start
    // dir/dbupgrade directly. It leaves no record in the run log, or the count of record lines
    // below would be off.
    ASSERT_EQ(testing_db::RunTool(dir.path(), {"--version"}, place).exitStatus, 0);
    const ScratchDirectory logs;
    testing_db::ToolRun runs[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop changes it. The rest is captured by
        // reference and outlives the threads, which are joined below; each thread writes only its
        // own element of runs, so no mutex is needed.
        threads[i] = std::thread([&, i] {
            testing_db::ToolOptions options;
            options.environment = {"DBUPGRADE_STATEMENT_LOG=" + (logs / std::to_string(i)).string()};
            runs[i] = testing_db::RunProgram(dir / "dbupgrade", dir.path(), {}, options);
        });
    }
    // No ASSERT may come between the starts and this loop: an early return would destroy a
    // joinable thread, which ends the whole test program.
    for (std::thread& thread : threads) thread.join();

    int completed = 0;
    for (int i = 0; i < 2; ++i) {
        if (runs[i].exitStatus == 0) {
            ++completed;
            continue;
        }
        EXPECT_EQ(runs[i].exitStatus, kExitRunLockHeld) << runs[i].errors;
        EXPECT_TRUE(reliability::ReadStatementLog(logs / std::to_string(i)).empty());
    }
    // Both may complete, when the second starts only after the first has ended; none completing
    // would mean that each stopped the other.
    ASSERT_GE(completed, 1);
    // A run that went through came after the other's end, not into it.
    EXPECT_EQ(RecordLines(dir.path()), completed == 1 ? "SE" : "SESE");
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        EXPECT_EQ(reliability::DumpDatabase(dir / file), reliability::DumpDatabase(reference / file)) << file;
    }
}

struct EndedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing. An ASSERT inside
    // one returns from that lambda only, and the test body goes on.
    void (*end)(const fs::path& dir);
};

void PrintTo(const EndedCase& c, std::ostream* out) { *out << c.name; }

class EndedRunTest : public testing::TestWithParam<EndedCase> {};

TEST_P(EndedRunTest, LockFileLeftBehindStopsNoRun) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    GetParam().end(dir.path());
    // Without the file in place the run below would prove nothing about a leftover lock.
    ASSERT_TRUE(fs::exists(dir / "dbupgrade.lock"));
    const testing_db::ToolRun run = testing_db::RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // An untouched directory gives progress lines and a finished one gives none, so they are taken
    // out and one check serves every case.
    EXPECT_TRUE(reliability::OnlyACompleteVerdict(
        testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(run.errors))))
        << run.errors;
    EXPECT_EQ(reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1), 201);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndedRunTest,
    testing::Values(EndedCase{"Finished", [](const fs::path& dir) { ASSERT_EQ(testing_db::RunTool(dir).exitStatus, 0); }},
                    EndedCase{"Killed",
                              [](const fs::path& dir) {
                                  const ScratchDirectory logs;
                                  // SIGKILL cannot be caught, so the run has no chance to clean
                                  // up; the system drops its lock when the process ends.
                                  ASSERT_EQ(reliability::RunInterruptible(dir, logs / "statements.log", 1).signal,
                                            SIGKILL);
                              }},
                    EndedCase{"LockedByAnotherProcessThatEnded",
                              [](const fs::path& dir) {
                                  // Destroyed as the lambda returns: the lock is gone and the file
                                  // stays.
                                  const FileHolder holder(dir / "dbupgrade.lock", FileHolder::Kind::Flock);
                              }}),
    [](const testing::TestParamInfo<EndedCase>& info) { return std::string(info.param.name); });

// A directory in the lock file's place: the system gives no lock, which is
// said in the run's own log, and the run goes through.
TEST(RunLockTest, LockTheSystemCannotGiveIsSaidAndTheRunGoesOn) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    fs::create_directory(dir / "dbupgrade.lock");
    const testing_db::ToolRun run = testing_db::RunTool(dir.path());
    const std::string line =
        "dbupgrade: cannot lock dbupgrade.lock (Is a directory); the run goes on, but a second dbupgrade started now "
        "would not be stopped\n";
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), line + reliability::kSampleProgress + reliability::kSampleVerdict);
    // The leading line end requires the notice to start a line of its own with something already
    // before it in the log.
    EXPECT_NE(reliability::ReadBytes(dir / "dbupgrade.log").find("\n" + line), std::string::npos);
    EXPECT_EQ(reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1), 201);
}

struct StatusCase {
    const char* name;
    bool held;
    bool lockFileThere;  // when not held
    const char* log;
    // Begins with a line end, so the match at the end of the output covers a whole line and not
    // just the tail of a longer one.
    std::string line;  // the report's last line
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusDuringARunTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusDuringARunTest, TellsARunInProgressFromOneThatDidNotFinish) {
    const StatusCase& c = GetParam();
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    WriteLog(dir.path(), c.log);
    // Optional, so that the lock is taken only in the held cases and still lasts to the end of the
    // test.
    std::optional<FileHolder> holder;
    if (c.held) holder.emplace(dir / "dbupgrade.lock", FileHolder::Kind::Flock);
    if (c.lockFileThere) std::ofstream(dir / "dbupgrade.lock").close();
    // Puts the tool's own files in the directory before the names are listed; otherwise they would
    // count as entries made by --status.
    ASSERT_EQ(testing_db::RunTool(dir.path(), {"--version"}).exitStatus, 0);
    const std::set<std::string> before = reliability::EntryNames(dir.path());

    const testing_db::ToolRun run = testing_db::RunTool(dir.path(), {"--status"});
    // The sample pair's steps are pending; a run in progress is no warning.
    EXPECT_EQ(run.exitStatus, 13) << run.errors;
    // Stops here on a shorter output, where the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(run.output.size(), c.line.size());
    EXPECT_EQ(run.output.substr(run.output.size() - c.line.size()), c.line) << run.output;
    // In the NoLockFile case this is what shows that --status did not create the lock file.
    EXPECT_EQ(reliability::EntryNames(dir.path()), before);
}

// The run in progress holds the databases itself: that is no warning of
// another program.
TEST(StatusDuringARunTest, TheRunsOwnHoldOnADatabaseIsNoWarning) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    WriteLog(dir.path(), kLogOfARunInProgress);
    const FileHolder lock(dir / "dbupgrade.lock", FileHolder::Kind::Flock);
    // An hour is far longer than a --status run takes.
    const reliability::LockHolder database(dir / "vemradb.dat", std::chrono::hours(1));
    const testing_db::ToolRun run = testing_db::RunTool(dir.path(), {"--status"});
    EXPECT_EQ(run.errors.find("open in another program"), std::string::npos) << run.errors;
    // Shows that the report was really made, as the missing warning above would also be missing
    // from a run that failed early.
    EXPECT_NE(run.output.find("a run is in progress (started 2026-12-18 19:46:04)"), std::string::npos) << run.output;
}

// The same unfinished log reads "in progress" while the lock is held and "did not finish" when it
// is free, whether or not the file exists: the lock decides, not the file.
INSTANTIATE_TEST_SUITE_P(
    Locks, StatusDuringARunTest,
    testing::Values(
        StatusCase{"HeldWithTheRunsHeader", true, false, kLogOfARunInProgress,
                   "\ndbupgrade.log: a run is in progress (started 2026-12-18 19:46:04)\n"},
        StatusCase{"HeldBeforeTheRunsHeader", true, false, kLogOfARunThatEnded,
                   "\ndbupgrade.log: a run is in progress (its start is not recorded)\n"},
        StatusCase{"HeldWithNoRunLog", true, false, nullptr,
                   "\ndbupgrade.log: a run is in progress (its start is not recorded)\n"},
        StatusCase{"LeftByAKilledRun", false, true, kLogOfARunInProgress,
                   "\ndbupgrade.log: last run 2026-12-18 19:46:04, did not finish: run dbupgrade again to continue\n"},
        StatusCase{"NoLockFile", false, false, kLogOfARunInProgress,
                   "\ndbupgrade.log: last run 2026-12-18 19:46:04, did not finish: run dbupgrade again to continue\n"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
