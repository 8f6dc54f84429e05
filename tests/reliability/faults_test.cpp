// Faults during a run, against SQLite itself: a filesystem too small or
// filled while the tool works, another process holding a lock on a database
// (from before the start, which the checks before the run find, or from
// just after those checks), two runs at once. A faulty run ends by itself, leaves both files sound, and
// exits 0 only when what it left is already exactly what an uninterrupted run
// leaves; one plain run after it, without the fault, leaves exactly that,
// table by table and row by row.
//
// The small filesystems are tmpfs mounts, made only where the test may mount
// one (as root); elsewhere those cases are skipped with the reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using reliability::LockHolder;
using reliability::Volume;
using testing_db::ScratchDirectory;
using testing_db::ToolRun;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr uintmax_t kMiB = 1024 * 1024;
// Room the tool asks for before a step beyond the larger database file.
constexpr uintmax_t kStepRoom = 16 * kMiB;
// What a volume holds once the fault is gone: far more than a run needs.
constexpr uintmax_t kPlentyOfRoom = 64 * kMiB;
constexpr uintmax_t kPage = 4096;

uintmax_t RoundedToPages(uintmax_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// Fills the volume of `file` by writing it until no byte more fits.
void FillVolume(const fs::path& file) {
    const int fill = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fill < 0) return;
    const std::vector<char> block(kMiB, 'f');
    for (size_t size = block.size(); size > 0;) {
        if (write(fill, block.data(), size) <= 0) size /= 2;
    }
    close(fill);
}

struct FaultyRun {
    ToolRun tool;
    long executes = 0;  // statements it sent with Execute
};

// The databases of one case, with the tool and the interrupting library
// outside them, so that neither takes room on a small volume, and the
// statement logs outside as well.
class Scene {
public:
    explicit Scene(bool onVolume) : bin_(scratch_ / "bin"), databases_(scratch_ / "client"), logs_(scratch_ / "logs") {
        fs::create_directories(bin_);
        fs::create_directories(logs_);
        if (onVolume) {
            volume_ = std::make_unique<Volume>(databases_, kPlentyOfRoom);
        } else {
            fs::create_directories(databases_);
        }
        tool_ = testing_db::InstallTool(bin_, reliability::kInterruptingLibrary);
        testing_db::BuildSampleDatabases(databases_);
    }

    const fs::path& databases() const { return databases_; }
    Volume* volume() { return volume_.get(); }

    // A run of the tool in the databases' directory; `environment` adds to
    // the statement log's variable.
    FaultyRun Run(const std::vector<std::string>& environment = {}) { return Prepare(environment).start(); }

    // A run with its statement log named, for the caller to start, in
    // another thread if need be.
    struct Prepared {
        fs::path log;
        std::function<FaultyRun()> start;
    };
    Prepared Prepare(const std::vector<std::string>& environment = {}) {
        const fs::path log = logs_ / (std::to_string(++runs_) + ".log");
        testing_db::ToolOptions options;
        options.environment = environment;
        options.environment.push_back("DBUPGRADE_STATEMENT_LOG=" + log.string());
        options.timeLimit = 120s;
        return {log, [this, log, options] {
                    FaultyRun run;
                    run.tool = testing_db::RunProgram(tool_, databases_, {}, options);
                    for (const auto& statement : reliability::ReadStatementLog(log)) run.executes += !statement.query;
                    return run;
                }};
    }

    // The size of the larger database file.
    uintmax_t LargerFile() const {
        return std::max(fs::file_size(databases_ / kMainFile), fs::file_size(databases_ / kArbitrageFile));
    }

private:
    // Declared first, so that the volume is unmounted before it is removed.
    ScratchDirectory scratch_;
    fs::path bin_, databases_, logs_, tool_;
    std::unique_ptr<Volume> volume_;
    int runs_ = 0;
};

// The uninterrupted run of the sample pair, once per process.
struct Reference {
    reliability::Outcome outcome;
    uintmax_t growth = 0;  // how much both files grew
};

const Reference& UninterruptedRun() {
    static const Reference reference = [] {
        Reference made;
        Scene scene(false);
        const auto size = [&] {
            return fs::file_size(scene.databases() / kMainFile) + fs::file_size(scene.databases() / kArbitrageFile);
        };
        const uintmax_t before = size();
        const FaultyRun run = scene.Run();
        EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
        made.growth = size() - before;
        made.outcome = reliability::DumpOutcome(scene.databases());
        return made;
    }();
    return reference;
}

// How small the databases' volume is while the fault lasts.
enum class Room {
    Unlimited,        // no volume of their own
    Plenty,           // a volume of their own, for a fault that fills it
    TooSmallToStart,  // a megabyte short of the room the first step asks for
    EnoughToStart,    // the room the first step asks for and some, less than the run needs at its peak
};

struct Fault {
    const char* name;
    bool upgraded;  // on the sample pair after one plain run
    Room room;
    std::function<std::vector<FaultyRun>(Scene&)> run;
    std::set<int> statuses;  // the exit statuses it may end with
    // Another process may still be filling the volume as the run ends and
    // take the room the run's rollback gave back, so that the run cannot
    // record its unfinished upgrade and the next one takes a backup of its own.
    bool recordMayFindNoRoom = false;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

std::vector<FaultyRun> PlainRun(Scene& scene) { return {scene.Run()}; }

// When another process takes its lock: before the start, where the checks
// before the run find it, or once they are made, before the first database
// is opened.
enum class Taken { BeforeTheStart, AfterTheChecks };

// Another process holds `file` from `taken` on, for `period` or the whole
// run.
std::function<std::vector<FaultyRun>(Scene&)> Locked(const char* file, LockHolder::Kind kind,
                                                      std::optional<std::chrono::milliseconds> period,
                                                      Taken taken = Taken::BeforeTheStart) {
    return [=](Scene& scene) {
        const auto release = period.value_or(std::chrono::milliseconds(3600s));
        if (taken == Taken::BeforeTheStart) {
            LockHolder holder(scene.databases() / file, release, kind);
            return std::vector<FaultyRun>{scene.Run()};
        }
        const fs::path gate = scene.databases().parent_path() / "gate";
        auto run = std::async(std::launch::async, scene.Prepare({"DBUPGRADE_OPEN_GATE=" + gate.string()}).start);
        EXPECT_TRUE(reliability::ReachedTheGate(gate)) << "the run never opened a database";
        LockHolder holder(scene.databases() / file, release, kind);
        fs::remove(gate);
        return std::vector<FaultyRun>{run.get()};
    };
}

// The volume filled at the moment the statement beginning with `statement`
// has been sent.
std::function<std::vector<FaultyRun>(Scene&)> FilledAfter(const std::string& statement) {
    return [=](Scene& scene) {
        const fs::path filler = scene.databases() / "filler";
        std::vector<FaultyRun> runs{
            scene.Run({"DBUPGRADE_FILL_AFTER=" + statement, "DBUPGRADE_FILL_FILE=" + filler.string()})};
        EXPECT_TRUE(fs::exists(filler)) << "no statement began with " << statement;
        return runs;
    };
}

// Another process fills the volume as soon as the tool has sent its first
// statement, and keeps its file until the run is over.
std::vector<FaultyRun> FilledByAnotherProcess(Scene& scene) {
    const fs::path filler = scene.databases() / "filler";
    const Scene::Prepared run = scene.Prepare();
    const fs::path log = run.log;
    const pid_t child = fork();
    if (child == 0) {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        std::error_code error;
        while (fs::file_size(log, error) == 0 || error) {
            if (std::chrono::steady_clock::now() > giveUp) _exit(1);
            usleep(500);
        }
        FillVolume(filler);
        _exit(0);
    }
    std::vector<FaultyRun> runs{run.start()};
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the filler never saw the run start";
    return runs;
}

// Two runs started at the same moment in the same directory.
std::vector<FaultyRun> TwoRunsTogether(Scene& scene) {
    auto first = std::async(std::launch::async, scene.Prepare().start);
    auto second = std::async(std::launch::async, scene.Prepare().start);
    return {first.get(), second.get()};
}

using Kind = LockHolder::Kind;
const std::optional<std::chrono::milliseconds> kWholeRun;
// Longer than a statement waits for a lock, so that the wait gives up; an
// exclusive lock taken after the checks is gone a second later, while the
// tool looks for the version table, which it then finds: the run may go on,
// but must not take the table for one it cannot read.
const std::optional<std::chrono::milliseconds> kSixSeconds = 6000ms;
constexpr Taken kAfterTheChecks = Taken::AfterTheChecks;

const Fault kFaults[] = {
    {"VolumeTooSmallToStart", false, Room::TooSmallToStart, PlainRun, {8}},
    // A run with no step to send is not held to the room the steps need.
    {"VolumeTooSmallToStartUpgraded", true, Room::TooSmallToStart, PlainRun, {0}},
    // Refused before the backup by the run's estimate of its peak, where the
    // check before the first step alone would have let it start and stop
    // part way.
    {"VolumeEnoughToStart", false, Room::EnoughToStart, PlainRun, {8}},
    {"VolumeFilledDuringAMainRebuild", false, Room::Plenty,
     FilledAfter("ALTER TABLE TriggerOrder RENAME TO _TriggerOrder_old_20210222;"), {11}},
    {"VolumeFilledDuringAnArbitrageRebuild", false, Room::Plenty,
     FilledAfter("ALTER TABLE GridStrategyOrder RENAME TO _GridStrategyOrder_old_202101229;"), {11}},
    // Where the filling lands against the run's room check, its backup and
    // its steps decides which refusal it meets: on a loaded machine each of
    // them comes first at times.
    {"VolumeFilledByAnotherProcess", false, Room::Plenty, FilledByAnotherProcess, {8, 10, 11}, true},

    {"MainReservedForTheWholeRun", false, Room::Unlimited, Locked(kMainFile, Kind::Write, kWholeRun), {7}},
    {"MainReservedForSixSeconds", false, Room::Unlimited, Locked(kMainFile, Kind::Write, kSixSeconds), {7}},
    {"MainExclusiveForTheWholeRun", false, Room::Unlimited, Locked(kMainFile, Kind::Exclusive, kWholeRun), {7}},
    {"MainExclusiveForSixSeconds", false, Room::Unlimited, Locked(kMainFile, Kind::Exclusive, kSixSeconds), {7}},
    {"ArbitrageReservedForTheWholeRun", false, Room::Unlimited, Locked(kArbitrageFile, Kind::Write, kWholeRun),
     {7}},
    {"ArbitrageReservedForSixSeconds", false, Room::Unlimited, Locked(kArbitrageFile, Kind::Write, kSixSeconds),
     {7}},
    {"ArbitrageExclusiveForTheWholeRun", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kWholeRun), {7}},
    {"ArbitrageExclusiveForSixSeconds", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kSixSeconds), {7}},

    // Taken before the start, each lock is found by the checks before the
    // run, which sends nothing; taken after them, the engine meets it.
    {"MainReservedAfterTheChecks", false, Room::Unlimited,
     Locked(kMainFile, Kind::Write, kWholeRun, kAfterTheChecks), {11}},
    {"MainReservedForSixSecondsAfterTheChecks", false, Room::Unlimited,
     Locked(kMainFile, Kind::Write, kSixSeconds, kAfterTheChecks), {11}},
    {"MainExclusiveAfterTheChecks", false, Room::Unlimited,
     Locked(kMainFile, Kind::Exclusive, kWholeRun, kAfterTheChecks), {7}},
    {"MainExclusiveForSixSecondsAfterTheChecks", false, Room::Unlimited,
     Locked(kMainFile, Kind::Exclusive, kSixSeconds, kAfterTheChecks), {0, 7}},
    {"ArbitrageReservedAfterTheChecks", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Write, kWholeRun, kAfterTheChecks), {11}},
    {"ArbitrageReservedForSixSecondsAfterTheChecks", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Write, kSixSeconds, kAfterTheChecks), {11}},
    {"ArbitrageExclusiveAfterTheChecks", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kWholeRun, kAfterTheChecks), {7}},
    {"ArbitrageExclusiveForSixSecondsAfterTheChecks", false, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kSixSeconds, kAfterTheChecks), {0, 7}},

    // An upgraded pair has no step left; a refused stamp changes nothing.
    {"UpgradedMainReservedForTheWholeRun", true, Room::Unlimited, Locked(kMainFile, Kind::Write, kWholeRun),
     {7}},
    {"UpgradedMainReservedForSixSeconds", true, Room::Unlimited, Locked(kMainFile, Kind::Write, kSixSeconds),
     {7}},
    {"UpgradedMainExclusiveForTheWholeRun", true, Room::Unlimited, Locked(kMainFile, Kind::Exclusive, kWholeRun),
     {7}},
    {"UpgradedMainExclusiveForSixSeconds", true, Room::Unlimited, Locked(kMainFile, Kind::Exclusive, kSixSeconds),
     {7}},
    {"UpgradedArbitrageReservedForTheWholeRun", true, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Write, kWholeRun), {7}},
    {"UpgradedArbitrageReservedForSixSeconds", true, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Write, kSixSeconds), {7}},
    {"UpgradedArbitrageExclusiveForTheWholeRun", true, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kWholeRun), {7}},
    {"UpgradedArbitrageExclusiveForSixSeconds", true, Room::Unlimited,
     Locked(kArbitrageFile, Kind::Exclusive, kSixSeconds), {7}},

    // One of them runs; the other finds it running and sends nothing.
    {"TwoRunsTogether", false, Room::Unlimited, TwoRunsTogether, {0, 7}},
};

// Sets the volume's size for the fault: what its files take, the run log's
// page, and the room asked.
void MakeRoom(Scene& scene, Room room) {
    if (scene.volume() == nullptr || room == Room::Plenty) return;
    const uintmax_t held = scene.volume()->Used() + kPage;
    const uintmax_t asked = RoundedToPages(scene.LargerFile()) + kStepRoom;
    if (room == Room::TooSmallToStart) scene.volume()->Resize(held + asked - kMiB);
    // And half what the run adds: a page added to the larger file takes one
    // from the room and asks one more of the next step, so a step's check
    // stops the run part way.
    if (room == Room::EnoughToStart) {
        scene.volume()->Resize(held + asked + RoundedToPages(UninterruptedRun().growth / 2));
    }
}

void ExpectSound(const fs::path& directory) {
    for (const char* file : {kMainFile, kArbitrageFile}) {
        EXPECT_EQ(reliability::IntegrityCheck(directory / file), "ok") << file;
        EXPECT_FALSE(fs::exists(directory / (std::string(file) + "-journal"))) << file;
    }
}

class FaultTest : public testing::TestWithParam<Fault> {};

TEST_P(FaultTest, NoRunExitsZeroUnlessExactAndOnePlainRunAfterItIsExact) {
    const Fault& fault = GetParam();
    if (fault.room != Room::Unlimited && Volume::Refused()) {
        GTEST_SKIP() << "needs a small filesystem of its own: " << *Volume::Refused();
    }
    const Reference& reference = UninterruptedRun();
    Scene scene(fault.room != Room::Unlimited);
    if (fault.upgraded) {
        const FaultyRun first = scene.Run();
        ASSERT_EQ(first.tool.exitStatus, 0) << first.tool.errors;
    }
    MakeRoom(scene, fault.room);

    const std::vector<FaultyRun> runs = fault.run(scene);
    std::ostringstream summary;
    summary << fault.name << ":";
    int ranToTheEnd = 0;
    for (const FaultyRun& run : runs) {
        const ToolRun& tool = run.tool;
        summary << " exit " << tool.exitStatus << " after " << run.executes << " statements in "
                << static_cast<long>(tool.elapsed.count()) << " ms;";
        EXPECT_FALSE(tool.timedOut);
        EXPECT_EQ(tool.signal, 0);
        EXPECT_EQ(fault.statuses.count(tool.exitStatus), 1u) << "exit " << tool.exitStatus << ": " << tool.errors;
        if (tool.exitStatus != 0) {
            EXPECT_NE(tool.errors, "") << "exit " << tool.exitStatus << " without a word";
        }
        if (tool.exitStatus == 7 || tool.exitStatus == 8 || tool.exitStatus == 9) {
            EXPECT_EQ(run.executes, 0) << "exit " << tool.exitStatus << " after sending statements";
        }
        if (tool.exitStatus == 0 && run.executes > 0) ++ranToTheEnd;
    }
    EXPECT_LE(ranToTheEnd, 1) << "runs at once both ran";
    ExpectSound(scene.databases());
    const auto left = reliability::CompareOutcomes(reference.outcome, reliability::DumpOutcome(scene.databases()));
    for (const FaultyRun& run : runs) {
        if (run.tool.exitStatus == 0) {
            EXPECT_TRUE(left.empty()) << "exit 0 leaving " << reliability::Describe(left);
        }
    }
    summary << (left.empty() ? " exact already;" : " not exact yet;");

    // Without the fault: the filler gone, the room back.
    fs::remove(scene.databases() / "filler");
    if (scene.volume() != nullptr) scene.volume()->Resize(kPlentyOfRoom);
    const FaultyRun plain = scene.Run();
    ASSERT_EQ(plain.tool.exitStatus, 0) << plain.tool.errors;
    ExpectSound(scene.databases());
    EXPECT_EQ(reliability::QueryInteger(scene.databases() / kMainFile, "select dbversion from verinfo;", -1), 201);
    EXPECT_EQ(reliability::QueryInteger(scene.databases() / kArbitrageFile, "select ver from verInfo where idx=0;", -1),
              44);
    const auto differences =
        reliability::CompareOutcomes(reference.outcome, reliability::DumpOutcome(scene.databases()));
    EXPECT_TRUE(differences.empty()) << reliability::Describe(differences);
    // An upgrade that a fault stopped part way is continued from the backup
    // made before it began: no second backup, and no room asked for one.
    const bool stoppedPartWay = std::any_of(runs.begin(), runs.end(), [](const FaultyRun& run) {
        return run.tool.exitStatus == 11 && run.executes > 0;
    });
    if (stoppedPartWay && !fault.recordMayFindNoRoom) {
        EXPECT_NE(plain.tool.errors.find(", still holds; dbupgrade --restore puts them back.\n"), std::string::npos)
            << plain.tool.errors;
        size_t sets = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(scene.databases() / "dbupgrade-backup")) {
            sets += entry.is_directory() ? 1 : 0;
        }
        EXPECT_EQ(sets, 1u);
    }
    summary << " then a plain run in " << static_cast<long>(plain.tool.elapsed.count()) << " ms: "
            << reliability::Describe(differences);
    std::cout << summary.str() << '\n';
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
