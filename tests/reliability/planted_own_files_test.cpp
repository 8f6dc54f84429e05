// The tool's own files (the run log, the run lock, the shared log in the
// temporary folder) planted by another user in a folder that user can write,
// as root runs the tool there: nothing outside the folder is touched, no
// planted entry is followed, changed or waited on, and --status still tells
// the truth. The planter is the unprivileged user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr std::chrono::seconds kTimeLimit{60};
constexpr char kForgedEnd[] = "[2027-01-01 00:00:00] dbupgrade ended with exit status 0";

void GiveAway(const fs::path& entry) {
    if (lchown(entry.c_str(), testing_db::kUnprivilegedUser, testing_db::kUnprivilegedGroup) != 0) {
        throw std::runtime_error("cannot give " + entry.string() + " away");
    }
}

void PlantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    GiveAway(link);
}

void PlantFifo(const fs::path& fifo) {
    if (mkfifo(fifo.c_str(), 0666) != 0) throw std::runtime_error("cannot make " + fifo.string());
    GiveAway(fifo);
}

void PlantFile(const fs::path& file, uintmax_t size) {
    std::ofstream(file, std::ios::binary).put('x');
    fs::resize_file(file, size);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    GiveAway(file);
}

// The working directory's own log made unusable, so that the run takes the
// shared log.
void BlockOwnLog(const fs::path& client) {
    fs::create_directory(client / "dbupgrade.log");
    GiveAway(client / "dbupgrade.log");
}

// Every entry below `directory`, a link not followed: what it holds, its
// owner and its mode.
std::map<std::string, std::string> TreeOf(const fs::path& directory) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        const std::string held = entry.is_symlink()        ? "link to " + fs::read_symlink(entry.path()).string()
                                 : entry.is_regular_file() ? reliability::Sha256Sum(entry.path())
                                                           : "other";
        tree[fs::relative(entry.path(), directory).string()] =
            held + " owner " + std::to_string(status.st_uid) + " mode " + std::to_string(status.st_mode);
    }
    return tree;
}

struct Places {
    fs::path client;     // the working directory, root's, open to all
    fs::path outside;    // a folder of the planter's
    fs::path temporary;  // TMPDIR, as /tmp: open to all, sticky
    fs::path shared;     // root's shared log there
};

struct PlantedCase {
    const char* name;
    std::function<void(const Places&)> plant;
    // Where the plant stands, when it is a file: as planted after the runs.
    std::function<fs::path(const Places&)> planted;
    long killAfter;   // Execute calls before the run is killed; 0: never
    int exitStatus;   // -1: killed
    std::string said;  // on standard error; SHARED stands for the shared log
    std::string status;  // the --status line of the run log
};

const std::string kNoLog = "dbupgrade: cannot write the run log dbupgrade.log (Is a directory) nor SHARED ";
const std::string kBadLock = "dbupgrade: dbupgrade.lock is not a file of yours or of the folder's owner (";

const PlantedCase kPlanted[] = {
    {"LogLinkToAnOutsideFile", [](const Places& p) { PlantLink(p.outside / "secret", p.client / "dbupgrade.log"); },
     [](const Places& p) { return p.client / "dbupgrade.log"; }, 0, 0,
     "dbupgrade: cannot write the run log dbupgrade.log (it is a link); it goes to SHARED\n",
     "SHARED (the run could not write dbupgrade.log here): last run "},
    {"LogLinkToAMissingOutsidePath",
     [](const Places& p) { PlantLink(p.outside / "nologin", p.client / "dbupgrade.log"); },
     [](const Places& p) { return p.client / "dbupgrade.log"; }, 0, 0,
     "dbupgrade: cannot write the run log dbupgrade.log (it is a link); it goes to SHARED\n",
     "SHARED (the run could not write dbupgrade.log here): last run "},
    {"LogFifo", [](const Places& p) { PlantFifo(p.client / "dbupgrade.log"); },
     [](const Places& p) { return p.client / "dbupgrade.log"; }, 0, 0,
     "dbupgrade: cannot write the run log dbupgrade.log (it is not a regular file); it goes to SHARED\n",
     "SHARED (the run could not write dbupgrade.log here): last run "},
    {"LogOfAnotherUser", [](const Places& p) { PlantFile(p.client / "dbupgrade.log", 10); },
     [](const Places& p) { return p.client / "dbupgrade.log"; }, 0, 0,
     "dbupgrade: cannot write the run log dbupgrade.log (it is not a file of yours); it goes to SHARED\n",
     "SHARED (the run could not write dbupgrade.log here): last run "},
    {"LockLinkToAMissingOutsidePath",
     [](const Places& p) { PlantLink(p.outside / "nologin", p.client / "dbupgrade.lock"); },
     [](const Places& p) { return p.client / "dbupgrade.lock"; }, 0, 7,
     kBadLock + "it is a link): move it away, then run dbupgrade again\n", "dbupgrade.log: no run recorded yet"},
    {"LockLinkToAnOutsideFile", [](const Places& p) { PlantLink(p.outside / "secret", p.client / "dbupgrade.lock"); },
     [](const Places& p) { return p.client / "dbupgrade.lock"; }, 0, 7,
     kBadLock + "it is a link): move it away, then run dbupgrade again\n", "dbupgrade.log: no run recorded yet"},
    {"LockFifo", [](const Places& p) { PlantFifo(p.client / "dbupgrade.lock"); },
     [](const Places& p) { return p.client / "dbupgrade.lock"; }, 0, 7,
     kBadLock + "it is not a regular file): move it away, then run dbupgrade again\n",
     "dbupgrade.log: no run recorded yet"},
    // Readable by all: its owner could flock it and hold every run off.
    {"LockOfAnotherUser", [](const Places& p) { PlantFile(p.client / "dbupgrade.lock", 0); },
     [](const Places& p) { return p.client / "dbupgrade.lock"; }, 0, 7,
     kBadLock + "it belongs to user 65534): move it away, then run dbupgrade again\n",
     "dbupgrade.log: no run recorded yet"},
    {"SharedLogLink",
     [](const Places& p) {
         BlockOwnLog(p.client);
         PlantLink(p.outside / "secret", p.shared);
     },
     [](const Places& p) { return p.shared; }, 0, 0, kNoLog + "(it is a link); the run goes on without it\n",
     "dbupgrade.log: cannot be read"},
    {"SharedLogFifo",
     [](const Places& p) {
         BlockOwnLog(p.client);
         PlantFifo(p.shared);
     },
     [](const Places& p) { return p.shared; }, 0, 0, kNoLog + "(it is not a regular file); the run goes on without it\n",
     "dbupgrade.log: cannot be read"},
    {"SharedLogHugeSparseFileOfAnotherUser",
     [](const Places& p) {
         BlockOwnLog(p.client);
         PlantFile(p.shared, uintmax_t{3} << 30);
     },
     [](const Places& p) { return p.shared; }, 0, 0,
     kNoLog + "(it is not a file of yours); the run goes on without it\n", "dbupgrade.log: cannot be read"},
    // Stored text the run prints makes a line of its own in the log.
    {"EndForgedByAStoredProductVersion",
     [](const Places& p) {
         testing_db::ExecuteOn(p.client / "vemradb.dat",
                               std::string("update verinfo set productver='x") + '\n' + kForgedEnd + "';");
     },
     nullptr, 3, -1, "",
     "dbupgrade.log: last run "},
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

std::string WithShared(std::string text, const fs::path& shared) {
    for (size_t at; (at = text.find("SHARED")) != std::string::npos;) text.replace(at, 6, shared.string());
    return text;
}

struct Entry {
    bool exists = false;
    struct stat status {};
};

Entry EntryAt(const fs::path& path) {
    Entry entry;
    entry.exists = lstat(path.c_str(), &entry.status) == 0;
    return entry;
}

class PlantedOwnFileTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedOwnFileTest, IsNeitherFollowedNorWaitedOnAndTouchesNothingOutside) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
    const PlantedCase& c = GetParam();
    const ScratchDirectory scratch;
    const Places places{scratch / "client", scratch / "planter", scratch / "tmp",
                        scratch / "tmp" / ("dbupgrade-" + std::to_string(geteuid()) + ".log")};
    for (const fs::path& folder : {places.client, places.outside, places.temporary}) fs::create_directories(folder);
    fs::permissions(places.client, fs::perms::all);
    fs::permissions(places.temporary, fs::perms::all | fs::perms::sticky_bit);
    testing_db::BuildSampleDatabases(places.client);
    std::ofstream(places.outside / "secret") << "root's secret";
    testing_db::GiveToUnprivileged(places.outside);
    testing_db::GiveToUnprivileged(places.outside / "secret");
    c.plant(places);
    const auto outsideBefore = TreeOf(places.outside);
    const Entry plantedBefore = c.planted ? EntryAt(c.planted(places)) : Entry{};

    testing_db::ToolOptions options{.library = reliability::kInterruptingLibrary,
                                    .environment = {"TMPDIR=" + places.temporary.string()},
                                    .timeLimit = kTimeLimit};
    if (c.killAfter > 0) options.environment.push_back("DBUPGRADE_KILL_AFTER_EXECUTES=" + std::to_string(c.killAfter));
    const testing_db::ToolRun run = testing_db::RunTool(places.client, {}, options);
    ASSERT_FALSE(run.timedOut) << "the run hangs";
    if (c.exitStatus < 0) {
        EXPECT_EQ(run.signal, SIGKILL) << run.errors;
    } else {
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    }
    if (!c.said.empty()) {
        const std::string said = WithShared(c.said, places.shared);
        EXPECT_EQ(run.errors.substr(0, said.size()), said);
        if (c.exitStatus == 7) {
            EXPECT_EQ(run.errors, said);
        }
    }

    options.environment.resize(1);
    const testing_db::ToolRun status = testing_db::RunTool(places.client, {"--status"}, options);
    ASSERT_FALSE(status.timedOut) << "--status hangs";
    // Far below the planted 3 GB, and above what AddressSanitizer adds.
    EXPECT_LT(status.peakKiB, 256 * 1024) << "--status read the planted file";
    const std::string line = WithShared(c.status, places.shared);
    EXPECT_NE(status.output.find("\n" + line), std::string::npos) << status.output;
    if (c.killAfter > 0) {
        // The stored line end is shown escaped, so the forged text stays
        // within the version line; and were it to start a line, it would
        // still lack the record's mark.
        const std::string log = reliability::ReadBytes(places.client / "dbupgrade.log");
        EXPECT_NE(log.find(std::string("x\\x0A") + kForgedEnd), std::string::npos) << log;
        EXPECT_EQ(log.find(std::string("\n") + kForgedEnd), std::string::npos) << log;
        EXPECT_NE(status.output.find(", did not finish: run dbupgrade again to continue\n"), std::string::npos)
            << status.output;
    }

    EXPECT_EQ(TreeOf(places.outside), outsideBefore);
    EXPECT_FALSE(fs::exists(fs::symlink_status(places.outside / "nologin")));
    const Entry plantedAfter = c.planted ? EntryAt(c.planted(places)) : Entry{};
    ASSERT_EQ(plantedAfter.exists, plantedBefore.exists);
    if (plantedBefore.exists) {
        EXPECT_EQ(plantedAfter.status.st_ino, plantedBefore.status.st_ino);
        EXPECT_EQ(plantedAfter.status.st_mode, plantedBefore.status.st_mode);
        EXPECT_EQ(plantedAfter.status.st_uid, plantedBefore.status.st_uid);
        EXPECT_EQ(plantedAfter.status.st_size, plantedBefore.status.st_size);
        EXPECT_EQ(plantedAfter.status.st_mtim.tv_nsec, plantedBefore.status.st_mtim.tv_nsec);
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedOwnFileTest, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// As root in a folder of the unprivileged user's: the lock and the log
// become that user's and closed to others, so that the user's own next run
// takes the lock and appends to the log.
TEST(RootRunOwnFilesTest, AreTheFolderOwnersForTheOwnersNextRun) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    const testing_db::UserScratchDirectory client;
    testing_db::BuildSampleDatabases(client.path());
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) testing_db::GiveToUnprivileged(client / file);

    const testing_db::ToolRun root = testing_db::RunTool(client.path(), {}, {.timeLimit = kTimeLimit});
    ASSERT_EQ(root.exitStatus, 0) << root.errors;
    for (const char* file : {"dbupgrade.log", "dbupgrade.lock"}) {
        struct stat status {};
        ASSERT_EQ(lstat((client / file).c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_uid, testing_db::kUnprivilegedUser) << file;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << file;
    }

    const testing_db::ToolRun owner =
        testing_db::RunTool(client.path(), {}, {.timeLimit = kTimeLimit, .unprivileged = true});
    EXPECT_EQ(owner.exitStatus, 0) << owner.errors;
    EXPECT_EQ(owner.errors.find("dbupgrade.lock"), std::string::npos) << owner.errors;
    EXPECT_EQ(owner.errors.find("cannot write the run log"), std::string::npos) << owner.errors;
    const std::string log = reliability::ReadBytes(client / "dbupgrade.log");
    size_t headers = 0;
    for (size_t at = 0; (at = log.find(" started: ", at)) != std::string::npos; ++at) ++headers;
    EXPECT_EQ(headers, 2u) << log;
}

}  // namespace
