// Runs of the real tool, as a user who may not write a database file or the
// directory that holds them (or, for files that are links, the directory of
// the files they name): the run names the file or the directory, sends
// nothing, changes nothing but its run log and exits with status 5; a
// directory it may not write gets its log in the user's temporary folder,
// whose header names the directory. The
// same user with the rights runs the upgrade through, so that the refusals
// are the rights'. That user gets copies of the tool and the libraries in a
// directory of its own, since the build tree may lie where it may not go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::GiveToUnprivileged;

constexpr int kExitNoWriteAccess = 5;

void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

struct RightsCase {
    const char* name;
    // The file or directory made read-only, relative to the databases'
    // directory, "" for that directory itself, nullptr for none.
    const char* readOnly;
    std::string refusal;  // "DIR" stands for the directory; empty: the run goes through
    // Both databases moved to data/ and named in the directory by links.
    bool linked = false;
    // The run log cannot be written beside the databases: it goes to the
    // shared log in the temporary folder.
    bool sharedLog = false;
};

void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }

const RightsCase kRightsCases[] = {
    {"AllWritable", nullptr, ""},
    {"MainReadOnly", "vemradb.dat",
     "Cannot write the database file vemradb.dat: Permission denied. Give the user running dbupgrade the right to "
     "write there, then try again.\n"},
    {"ArbitrageReadOnly", "VarUruzuvozi.dat",
     "Cannot write the database file VarUruzuvozi.dat: Permission denied. Give the user running dbupgrade the right "
     "to write there, then try again.\n"},
    {"DirectoryReadOnly", "",
     "Cannot create the database journal in DIR: Permission denied. Give the user running dbupgrade the right to "
     "write there, then try again.\n",
     false, true},
    {"LinksIntoAReadOnlyDirectory", "data",
     "Cannot create the database journal in DIR/data: Permission denied. Give the user running dbupgrade the right "
     "to write there, then try again.\n",
     true},
};

class WriteAccessTest : public testing::TestWithParam<RightsCase> {};

TEST_P(WriteAccessTest, ARunWithoutTheRightsNamesWhatItCannotWriteAndSendsNothing) {
    const RightsCase& c = GetParam();
    // The statement log lies outside the databases' directory, where the
    // user may write it.
    testing_db::UserScratchDirectory scratch;
    const fs::path client = scratch / "client";
    const fs::path statementLog = scratch / "statements.log";
    fs::create_directory(client);
    testing_db::BuildSampleDatabases(client);
    fs::path data = client;
    if (c.linked) {
        data = client / "data";
        fs::create_directory(data);
        for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
            fs::rename(client / file, data / file);
            fs::create_symlink(fs::path("data") / file, client / file);
            // The user's own links: another's are refused before the rights.
            GiveToUnprivileged(client / file);
        }
        GiveToUnprivileged(data);
    }
    // Puts the tool and the interrupting library into the directory while it
    // can still be written; an option run changes nothing.
    testing_db::ToolOptions options{.library = reliability::kInterruptingLibrary};
    ASSERT_EQ(testing_db::RunTool(client, {"--version"}, options).exitStatus, 0);
    // The interrupting library binds a copy of the stand-in beside the
    // databases' directory.
    const std::string standIn = testing_db::CopyStandIn(scratch / "stand-in" / "libvemradb.so");
    // The user's own, so that its modes let it in whatever the umask.
    for (const fs::path& path : {client, data / "vemradb.dat", data / "VarUruzuvozi.dat", client / "dbupgrade",
                                 client / "libvemradb.so"}) {
        GiveToUnprivileged(path);
    }
    if (c.readOnly != nullptr) {
        const fs::path readOnly = client / c.readOnly;
        MakeReadOnly(readOnly);
        if (geteuid() != 0 && access(readOnly.c_str(), W_OK) == 0) {
            fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
            GTEST_SKIP() << "file modes do not bind this user";
        }
    }
    const std::string mainBefore = reliability::ReadBytes(client / "vemradb.dat");
    const std::string arbitrageBefore = reliability::ReadBytes(client / "VarUruzuvozi.dat");
    const std::set<std::string> entriesBefore = reliability::EntryNames(client);
    const std::set<std::string> dataEntriesBefore = reliability::EntryNames(data);

    const fs::path temporary = scratch / "tmp";
    fs::create_directory(temporary);
    GiveToUnprivileged(temporary);
    options.environment = {"DBUPGRADE_STATEMENT_LOG=" + statementLog.string(), standIn, "TMPDIR=" + temporary.string()};
    options.unprivileged = true;
    options.timeLimit = std::chrono::seconds(120);
    const testing_db::ToolRun run = testing_db::RunProgram(client / "dbupgrade", client, {}, options);
    fs::permissions(client, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
    const std::vector<reliability::LoggedStatement> statements = reliability::ReadStatementLog(statementLog);

    if (c.refusal.empty()) {
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(reliability::QueryInteger(client / "vemradb.dat", "select dbversion from verinfo;", -1), 201);
        EXPECT_FALSE(statements.empty());
        return;
    }
    const std::string directory = fs::canonical(client).string();
    std::string refusal = c.refusal;
    if (const size_t at = refusal.find("DIR"); at != std::string::npos) refusal.replace(at, 3, directory);
    const fs::path log =
        c.sharedLog ? temporary / ("dbupgrade-" + std::to_string(testing_db::kUnprivilegedUser) + ".log") : client / "dbupgrade.log";
    const std::string printed =
        c.sharedLog ? "dbupgrade: cannot write the run log dbupgrade.log (Permission denied); it goes to " +
                          log.string() + "\n" + refusal
                    : refusal;
    EXPECT_EQ(run.exitStatus, kExitNoWriteAccess) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, printed);
    // The log holds what the run printed between its header and its closing
    // line; the shared log's header names the directory.
    const std::string header = std::string(R"(\x1e\[[-0-9 :]{19}\] dbupgrade )") + DBUPGRADE_HEADER_PROGRAM +
                               " started" +
                               (c.sharedLog ? " in " + directory : std::string()) + ": .*dbupgrade\n";
    const std::regex record(header + "([^]*)" + R"(\x1e\[[-0-9 :]{19}\] dbupgrade ended with exit status 5\n)");
    std::smatch match;
    const std::string logged = reliability::ReadBytes(log);
    ASSERT_TRUE(std::regex_match(logged, match, record)) << logged;
    EXPECT_EQ(match[1], printed);
    EXPECT_TRUE(statements.empty()) << statements.size() << " statements, the first: " << statements[0].text;
    EXPECT_EQ(reliability::ReadBytes(client / "vemradb.dat"), mainBefore);
    EXPECT_EQ(reliability::ReadBytes(client / "VarUruzuvozi.dat"), arbitrageBefore);
    // The refusal comes before the run lock is taken: no file but the log is
    // created.
    std::set<std::string> entriesAfter = entriesBefore;
    if (!c.sharedLog) entriesAfter.insert("dbupgrade.log");
    EXPECT_EQ(reliability::EntryNames(client), entriesAfter);
    if (c.linked) {
        EXPECT_EQ(reliability::EntryNames(data), dataEntriesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Rights, WriteAccessTest, testing::ValuesIn(kRightsCases),
                         [](const testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

}  // namespace
