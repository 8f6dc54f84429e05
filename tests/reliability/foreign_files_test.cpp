// Files in the databases' places that are not the client's: a main database
// with none of the tables the first steps change (another program's SQLite
// file, an empty file, a link to either) is refused with 9 after the fixed
// reads; an arbitrage database that is a link to nothing, or a link of
// another user's, is refused with 5 before the library is bound. Nothing is
// written, and nothing is created where a link points. An older client's
// main database without a version table is still upgraded from the start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "chains/main/main_chain.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kQuickCheck[] = "pragma quick_check;";
constexpr char kMainVersionQuery[] = "select dbversion,productver from verinfo;";
constexpr char kCatalogueQuery[] = "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";
constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";

// Another program's SQLite file.
void WriteUnrelatedDatabase(const fs::path& file) {
    testing_db::SqliteFile db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.Execute("create table t(x); insert into t values(1);");
}

// The reads before a main database is found not to be the client's.
const std::vector<std::string> kReadsUpToTheMainRefusal{kQuickCheck, kQuickCheck, kMainVersionQuery, kCatalogueQuery,
                                                        upgrade::FirstStepsTablesQuery()};

const char kNotTheClients[] =
    "vemradb.dat is not a database of the client: it holds none of the tables QUICKINSERTORDER, LISTCOLUMNS, "
    "systemconfigs, configitems that the upgrade begins with; nothing was changed: run dbupgrade in the client's "
    "directory, on the client's own vemradb.dat.\n";

struct ForeignCase {
    const char* name;
    // Changes the sample pair in `client`; `outside` is a folder beside it.
    std::function<void(const fs::path& client, const fs::path& outside)> plant;
    int status;
    std::string errors;                    // from its start
    std::vector<std::string> statements;  // every one sent
    const char* mustStayMissing = nullptr;  // in `outside`
    bool needsRoot = false;
};

void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

const ForeignCase kCases[] = {
    {"UnrelatedDatabaseAsMain",
     [](const fs::path& client, const fs::path&) {
         fs::remove(client / "vemradb.dat");
         WriteUnrelatedDatabase(client / "vemradb.dat");
     },
     9, kNotTheClients, kReadsUpToTheMainRefusal},
    {"ZeroByteMain",
     [](const fs::path& client, const fs::path&) {
         std::ofstream(client / "vemradb.dat", std::ios::trunc).close();
     },
     9, kNotTheClients, kReadsUpToTheMainRefusal},
    {"MainAsALinkToAnUnrelatedDatabase",
     [](const fs::path& client, const fs::path& outside) {
         WriteUnrelatedDatabase(outside / "other.db");
         fs::remove(client / "vemradb.dat");
         fs::create_symlink(outside / "other.db", client / "vemradb.dat");
     },
     9, "vemradb.dat is a link to {outside}/other.db; the run upgrades that file.\n" + std::string(kNotTheClients),
     kReadsUpToTheMainRefusal},
    {"ArbitrageAsADanglingLink",
     [](const fs::path& client, const fs::path& outside) {
         fs::remove(client / "VarUruzuvozi.dat");
         fs::create_symlink(outside / "VarUruzuvozi.dat", client / "VarUruzuvozi.dat");
     },
     5, "VarUruzuvozi.dat is a link that cannot be followed: ", {}, "VarUruzuvozi.dat"},
    {"ArbitrageAsALinkOfAnotherUser",
     [](const fs::path& client, const fs::path& outside) {
         fs::rename(client / "VarUruzuvozi.dat", outside / "VarUruzuvozi.dat");
         fs::create_symlink(outside / "VarUruzuvozi.dat", client / "VarUruzuvozi.dat");
         if (lchown((client / "VarUruzuvozi.dat").c_str(), testing_db::kUnprivilegedUser,
                    testing_db::kUnprivilegedGroup) != 0) {
             throw std::runtime_error("cannot give the link away");
         }
     },
     5, "VarUruzuvozi.dat is a link to {outside}/VarUruzuvozi.dat, and the link or its target belongs to another user",
     {}, nullptr, true},
};

class ForeignFileTest : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFileTest, IsRefusedWithNothingWritten) {
    const ForeignCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root gives a link away";
    const ScratchDirectory scratch;
    const fs::path client = scratch / "client";
    const fs::path outside = scratch / "outside";
    fs::create_directories(client);
    fs::create_directories(outside);
    testing_db::BuildSampleDatabases(client);
    c.plant(client, outside);
    std::map<std::string, std::string> before;
    for (const fs::path& file : {client / "vemradb.dat", client / "VarUruzuvozi.dat", outside / "other.db"}) {
        if (fs::exists(file)) before[file.string()] = reliability::ReadBytes(file);
    }
    const fs::path statements = scratch / "statements.log";

    const testing_db::ToolRun run =
        testing_db::RunTool(client, {},
                            {.library = reliability::kInterruptingLibrary,
                             .environment = {"DBUPGRADE_STATEMENT_LOG=" + statements.string()}});

    std::string errors = c.errors;
    if (const size_t at = errors.find("{outside}"); at != std::string::npos) {
        errors.replace(at, 9, fs::canonical(outside).string());
    }
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    EXPECT_EQ(run.errors.rfind(errors, 0), 0u) << run.errors;
    EXPECT_EQ(run.output, "");
    std::vector<std::string> sent;
    if (fs::exists(statements)) {
        for (const reliability::LoggedStatement& statement : reliability::ReadStatementLog(statements)) {
            sent.push_back(statement.text);
        }
    }
    EXPECT_EQ(sent, c.statements);
    for (const auto& [file, bytes] : before) EXPECT_TRUE(reliability::ReadBytes(file) == bytes) << file << " changed";
    if (c.mustStayMissing) {
        EXPECT_FALSE(fs::exists(outside / c.mustStayMissing));
    }
    EXPECT_FALSE(fs::exists(client / "dbupgrade-backup"));
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

// An older client's main database has no version table but the client's
// tables: the run reads, finds them and upgrades it from the first step.
TEST(OlderClientTest, MainWithoutAVersionTableIsUpgradedFromTheFirstStep) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    {
        testing_db::SqliteFile main(dir / "vemradb.dat", SQLITE_OPEN_READWRITE);
        main.Execute("drop table verinfo;");
    }
    const fs::path statements = dir / "statements.log";

    const testing_db::ToolRun run = reliability::RunInterruptible(dir.path(), statements, 0);

    // 201 cannot be stored without a version row.
    EXPECT_EQ(run.exitStatus, 12) << run.errors;
    const std::vector<reliability::LoggedStatement> logged = reliability::ReadStatementLog(statements);
    // The reads, up to the first statement that writes.
    std::vector<std::string> sent;
    for (const reliability::LoggedStatement& statement : logged) {
        sent.push_back(statement.text);
        if (!statement.query && statement.text != "Begin Transaction;") break;
    }
    std::vector<std::string> expected = kReadsUpToTheMainRefusal;
    // The sample arbitrage database has no version table either; the start
    // version falls back without a second read.
    expected.insert(expected.end(), {kArbitrageVersionQuery, kCatalogueQuery, "Begin Transaction;",
                                     upgrade::MainChainSteps().front().statements.front().text});
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(reliability::QueryInteger(dir / "vemradb.dat",
                                        "select count(*) from pragma_table_info('QUICKINSERTORDER') "
                                        "where name='AccountType';",
                                        -1),
              1);
}

}  // namespace
