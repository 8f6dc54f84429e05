// Names another user planted in the client's folder, as root runs the tool
// there: the backup never follows a link that is not the runner's or the
// folder owner's, never writes into a folder of another's, and stops the
// run with 10 before anything is sent, touching nothing outside the folder;
// a database that is such a link is refused with 5 before the library is
// bound.
// A database linked by its own owner is backed up from its target. What a
// root run creates is given to the folder's owner.
#include <gtest/gtest.h>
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

// A link, and what it names, that the unprivileged user made.
void PlantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    if (lchown(link.c_str(), testing_db::kUnprivilegedUser, testing_db::kUnprivilegedGroup) != 0) {
        throw std::runtime_error("cannot give the link away");
    }
}

// Every entry below `directory`, a link not followed, with what it holds.
std::map<std::string, std::string> TreeOf(const fs::path& directory) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(entry.path(), directory).string();
        tree[name] = entry.is_symlink()        ? "link to " + fs::read_symlink(entry.path()).string()
                     : entry.is_regular_file() ? reliability::ReadBytes(entry.path())
                                               : "folder";
    }
    return tree;
}

struct PlantedCase {
    const char* name;
    // Plants in the client's folder, with `outside` a folder of the planter's.
    std::function<void(const fs::path& client, const fs::path& outside)> plant;
    int status;
    const char* named;  // what the refusal names
};

const PlantedCase kPlanted[] = {
    {"BackupFolderAsALink",
     [](const fs::path& client, const fs::path& outside) { PlantLink(outside, client / "dbupgrade-backup"); },
     10, "dbupgrade-backup is a link"},
    {"BackupFolderOfAnotherUser",
     [](const fs::path& client, const fs::path&) {
         fs::create_directory(client / "dbupgrade-backup");
         testing_db::GiveToUnprivileged(client / "dbupgrade-backup");
     },
     10, "dbupgrade-backup is a folder of another user"},
    {"WalAsALinkToASecret",
     [](const fs::path& client, const fs::path& outside) {
         std::ofstream(outside / "secret") << "root's secret";
         PlantLink(outside / "secret", client / "vemradb.dat-wal");
     },
     // The engine itself finds a -wal it cannot use before the backup would.
     7, "vemradb.dat cannot be read now"},
    {"DatabaseAsALinkToAnotherUsersFile",
     [](const fs::path& client, const fs::path& outside) {
         fs::rename(client / "VarUruzuvozi.dat", outside / "VarUruzuvozi.dat");
         testing_db::GiveToUnprivileged(outside / "VarUruzuvozi.dat");
         PlantLink(outside / "VarUruzuvozi.dat", client / "VarUruzuvozi.dat");
     },
     5, "VarUruzuvozi.dat is a link to "},
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class PlantedNameTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedNameTest, StopsTheRunBeforeAnyWriteAndTouchesNothingOutside) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
    const PlantedCase& c = GetParam();
    const ScratchDirectory scratch;
    const fs::path client = scratch / "client";
    const fs::path outside = scratch / "planter";
    fs::create_directories(client);
    fs::create_directories(outside);
    testing_db::BuildSampleDatabases(client);
    testing_db::GiveToUnprivileged(outside);
    c.plant(client, outside);
    const auto before = TreeOf(outside);
    const std::string main = reliability::ReadBytes(client / "vemradb.dat");
    const fs::path statements = scratch / "statements.log";

    const testing_db::ToolRun run =
        testing_db::RunTool(client, {},
                            {.library = reliability::kInterruptingLibrary,
                             .environment = {"DBUPGRADE_STATEMENT_LOG=" + statements.string()}});
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
    for (const reliability::LoggedStatement& statement : reliability::ReadStatementLog(statements)) {
        EXPECT_TRUE(statement.query) << "sent before the backup: " << statement.text;
    }
    EXPECT_EQ(reliability::ReadBytes(client / "vemradb.dat"), main);
    EXPECT_EQ(TreeOf(outside), before);
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedNameTest, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A database its own owner keeps elsewhere and links to: named with its
// target, backed up from it and upgraded there, the link kept.
TEST(LinkedDatabaseTest, IsBackedUpFromItsTargetAndUpgradedThere) {
    const ScratchDirectory scratch;
    const fs::path client = scratch / "client";
    const fs::path data = scratch / "data";
    fs::create_directories(client);
    fs::create_directories(data);
    testing_db::BuildSampleDatabases(client);
    fs::rename(client / "vemradb.dat", data / "vemradb.dat");
    fs::create_symlink("../data/vemradb.dat", client / "vemradb.dat");
    const std::string main = reliability::ReadBytes(data / "vemradb.dat");

    const testing_db::ToolRun run = testing_db::RunTool(client);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // Said first, so that the run log names the file upgraded.
    EXPECT_EQ(run.errors.rfind("vemradb.dat is a link to " + (fs::canonical(data) / "vemradb.dat").string() +
                                   "; the run upgrades that file.\n",
                               0),
              0u)
        << run.errors;
    EXPECT_TRUE(fs::is_symlink(client / "vemradb.dat"));
    EXPECT_EQ(reliability::QueryInteger(data / "vemradb.dat", "select dbversion from verinfo;", -1), 201);
    bool found = false;
    for (const fs::directory_entry& set : fs::directory_iterator(client / "dbupgrade-backup")) {
        if (!set.is_directory()) continue;
        found = true;
        EXPECT_FALSE(fs::is_symlink(set.path() / "vemradb.dat"));
        EXPECT_EQ(reliability::ReadBytes(set.path() / "vemradb.dat"), main);
    }
    EXPECT_TRUE(found);
}

// As root in a folder of the unprivileged user's: the backups become that
// user's, closed to others, so that the user's own later runs can use and
// prune them.
TEST(RootRunTest, GivesTheBackupsToTheFoldersOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    const testing_db::UserScratchDirectory client;
    testing_db::BuildSampleDatabases(client.path());
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) testing_db::GiveToUnprivileged(client / file);

    const testing_db::ToolRun run = testing_db::RunTool(client.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const auto expectOwned = [](const fs::path& path, mode_t mode) {
        struct stat status {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_uid, testing_db::kUnprivilegedUser) << path;
        EXPECT_EQ(status.st_mode & 07777, mode) << path;
    };
    expectOwned(client / "dbupgrade-backup", 0700);
    for (const fs::directory_entry& set : fs::directory_iterator(client / "dbupgrade-backup")) {
        expectOwned(set.path(), 0700);
        for (const fs::directory_entry& file : fs::directory_iterator(set.path())) expectOwned(file.path(), 0600);
    }
}

}  // namespace
