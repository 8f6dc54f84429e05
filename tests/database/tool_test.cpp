// The real dbupgrade with the real stand-in library, in a directory of its
// own as on the client's machine.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;
namespace fs = std::filesystem;

// The version must be present and not NULL: `at` throws when there is no row, which gtest reports
// as a failure, but the dereference does not check for NULL.
std::string MainVersion(const fs::path& dir) {
    return *QueryRows(dir / "vemradb.dat", "select dbversion from verinfo;", 1).at(0).at(0);
}

std::string ArbitrageVersion(const fs::path& dir) {
    return *QueryRows(dir / "VarUruzuvozi.dat", "select ver from verInfo where idx=0;", 1).at(0).at(0);
}

// Databases newer than every step: only the frames of both chains run.
void BuildCurrentDatabases(const fs::path& dir, long long mainVersion, long long arbitrageVersion) {
    for (const auto& [file, statements] :
         {std::pair<const char*, std::vector<std::string>>{
              "vemradb.dat",
              {"create table verinfo(dbversion integer, productver text);",
               "insert into verinfo values(" + std::to_string(mainVersion) + ",'" + Gbk("客户端") + "');"}},
          {"VarUruzuvozi.dat",
           {"create table verInfo(idx integer PRIMARY KEY,ver integer);",
            "insert into verInfo values(0," + std::to_string(arbitrageVersion) + ");"}}}) {
        std::ofstream(dir / file).close();
        for (const std::string& statement : statements) ASSERT_EQ(ExecuteOn(dir / file, statement), 0);
    }
}

// They hold none of the layout: the verdict says so (12), each list a
// screenful on the console with the rest in the run log, the headline last.
TEST(ToolTest, CurrentDatabasesGetOnlyTheirVersionsStored) {
    ScratchDirectory dir;
    BuildCurrentDatabases(dir.path(), 250, 60);
    const ToolRun run = RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 12) << run.errors;
    // Stamping the newer version down is a write: the files are backed up first.
    EXPECT_EQ(run.errors.rfind("\nThe databases are backed up in dbupgrade-backup/", 0), 0u) << run.errors;
    const std::string verdict = testing_db::WithoutBackupLine(run.errors);
    EXPECT_EQ(verdict.rfind("\nvemradb.dat differs from what the release expects:\n  lacks trigerrisk\n", 0), 0u)
        << run.errors;
    const std::string headline =
        "Upgrade finished but incomplete: vemradb.dat differs from what the release expects in 54 ways; "
        "VarUruzuvozi.dat differs from what the release expects in 23 ways (listed above). dbupgrade 31 sends the "
        "steps from 31 on again, or dbupgrade --restore puts a backup back; keep dbupgrade.log for support.\n";
    EXPECT_EQ(verdict.substr(verdict.size() - std::min(verdict.size(), headline.size())), headline) << run.errors;
    EXPECT_NE(verdict.find("\n  and 34 more in dbupgrade.log\nVarUruzuvozi.dat differs"), std::string::npos)
        << run.errors;
    EXPECT_NE(verdict.find("\n  and 3 more in dbupgrade.log\n"), std::string::npos) << run.errors;
    // The log keeps every item: the 34 the console leaves out among them.
    const std::string log = ReadBytes(dir / "dbupgrade.log");
    EXPECT_EQ(log.find(" more in "), std::string::npos);
    EXPECT_NE(log.find("  lacks AlgorithmSetData with its 1 default row\n"), std::string::npos);
    EXPECT_NE(log.find("\n" + headline), std::string::npos);
    EXPECT_NE(run.errors.find("vemradb.dat held version 250, newer than this tool: 201 was stored over it.\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.output, Gbk("dbversion: 250, product version: 客户端软件正在操作,请勿关闭!\nExecute Finished!"))
        << Utf8(run.output);
    EXPECT_EQ(MainVersion(dir.path()), "201");
    EXPECT_EQ(ArbitrageVersion(dir.path()), "44");
}

// Versions beyond 32 bits are newer too: no step is sent on either file (step
// 0 would create arpos), while the client's version line shows the main
// version as GetInt reads it.
TEST(ToolTest, VersionsBeyond32BitsAreNewerAndGetOnlyTheirVersionsStored) {
    ScratchDirectory dir;
    BuildCurrentDatabases(dir.path(), 5000000201, 4294967296);
    const ToolRun run = RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 12) << run.errors;
    for (const char* line : {"vemradb.dat held version 5000000201, newer than this tool: 201 was stored over it.\n",
                             "VarUruzuvozi.dat held version 4294967296, newer than this tool: 44 was stored over "
                             "it.\n"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    }
    EXPECT_EQ(run.output,
              Gbk("dbversion: 705032905, product version: 客户端软件正在操作,请勿关闭!\nExecute Finished!"))
        << Utf8(run.output);
    EXPECT_EQ(MainVersion(dir.path()), "201");
    EXPECT_EQ(ArbitrageVersion(dir.path()), "44");
    EXPECT_TRUE(QueryRows(dir / "VarUruzuvozi.dat", "select name from sqlite_master where name='arpos';", 1).empty());
}

TEST(ToolTest, OneArgumentSetsTheStartVersionWithoutReadingIt) {
    ScratchDirectory dir;
    BuildCurrentDatabases(dir.path(), 150, 60);
    const ToolRun run = RunTool(dir.path(), {"300"});
    EXPECT_EQ(run.exitStatus, 12);
    EXPECT_EQ(run.output, Gbk("软件正在操作,请勿关闭!\nExecute Finished!"));
    EXPECT_EQ(MainVersion(dir.path()), "201");
}

TEST(ToolTest, SampleDatabasesAreBroughtToTheCurrentVersions) {
    ScratchDirectory dir;
    BuildSampleDatabases(dir.path());
    const ToolRun run = RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // Each chain's start and end, apart from the console's standard output;
    // the four refused: three columns and step 125's row of step 113's key.
    EXPECT_EQ(testing_db::WithoutBackupLine(run.errors),
              "Upgrading vemradb.dat: 169 steps from step 31.\nvemradb.dat: 169 of 169 steps sent.\n"
              "Upgrading VarUruzuvozi.dat: 44 steps from step 0.\nVarUruzuvozi.dat: 44 of 44 steps sent.\n"
              "\nUpgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. 4 statements were refused; each adds "
              "what is already there.\n");
    EXPECT_EQ(MainVersion(dir.path()), "201");
    EXPECT_EQ(ArbitrageVersion(dir.path()), "44");
}

// A user whose language is Chinese reads the chains' starts and ends in
// Chinese; the client's own lines on standard output stay as they are.
TEST(ToolTest, AChineseUserReadsTheChainsLinesInChinese) {
    ScratchDirectory english;
    ScratchDirectory chinese;
    BuildSampleDatabases(english.path());
    BuildSampleDatabases(chinese.path());
    const ToolRun expected = RunTool(english.path());
    const ToolRun run = RunTool(chinese.path(), {}, {.environment = {"LANG=zh_CN.UTF-8"}});
    EXPECT_EQ(run.exitStatus, 0) << Utf8(run.errors);
    EXPECT_EQ(run.output, expected.output) << Utf8(run.output);
    EXPECT_NE(run.errors.find(Gbk("正在升级 vemradb.dat：从第 31 步起，共 169 步。\nvemradb.dat：已发送 169/169 步。\n"
                                  "正在升级 VarUruzuvozi.dat：从第 0 步起，共 44 步。\n"
                                  "VarUruzuvozi.dat：已发送 44/44 步。\n")),
              std::string::npos)
        << Utf8(run.errors);
    EXPECT_EQ(run.errors.find("Upgrading"), std::string::npos) << Utf8(run.errors);
    EXPECT_EQ(MainVersion(chinese.path()), "201");
    EXPECT_EQ(ArbitrageVersion(chinese.path()), "44");
}

// The tests run a build of the tool whose pause returns at once; the program
// as shipped waits its two seconds and otherwise runs as that build does.
TEST(ToolTest, ShippedProgramPausesAndOtherwiseRunsAsTheTestsBuild) {
    ScratchDirectory testsBuild;
    ScratchDirectory shipped;
    BuildSampleDatabases(testsBuild.path());
    BuildSampleDatabases(shipped.path());
    const ToolRun expected = RunTool(testsBuild.path());
    const ToolRun run = RunTool(shipped.path(), {}, {.shippedProgram = true});
    EXPECT_EQ(run.exitStatus, expected.exitStatus) << run.errors;
    EXPECT_EQ(run.output, expected.output) << Utf8(run.output);
    EXPECT_EQ(WithoutBackupLine(run.errors), WithoutBackupLine(expected.errors));
    EXPECT_GE(run.elapsed, std::chrono::seconds(2));
    EXPECT_EQ(MainVersion(shipped.path()), MainVersion(testsBuild.path()));
    EXPECT_EQ(ArbitrageVersion(shipped.path()), ArbitrageVersion(testsBuild.path()));
}

TEST(ToolTest, MissingLibraryIsNamedAndNothingIsTouched) {
    ScratchDirectory dir;
    BuildCurrentDatabases(dir.path(), 30, 0);
    const std::string before = ReadBytes(dir / "vemradb.dat");
    const ToolRun run = RunTool(dir.path(), {}, {.libraryBeside = false});
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("Cannot load the database library"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("libvemradb.so"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadBytes(dir / "vemradb.dat"), before);
    EXPECT_FALSE(fs::exists(dir / "VarUruzuvozi.dat.journal"));
}

}  // namespace
