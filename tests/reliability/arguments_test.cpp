// Real runs of the tool with the argument forms a user may type: the
// version is read from the main database unless exactly one argument is
// given, that argument's leading integer is where the main chain starts,
// and every run stores version 201 and ends with status 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"

namespace {

using testing_db::ScratchDirectory;

constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";

enum class Start { Stored, All, From150, None };

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    Start start;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

struct ArgumentRun {
    testing_db::ToolRun tool;
    bool versionRead = false;
    long mainStatements = 0;  // sent to the main database before its version stamp
    long long storedVersion = 0;
};

ArgumentRun RunWith(const std::vector<std::string>& arguments) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    ArgumentRun run;
    run.tool = reliability::RunInterruptible(dir.path(), dir / "statements.log", 0, arguments);
    for (const auto& statement : reliability::ReadStatementLog(dir / "statements.log")) {
        if (statement.text == kMainStamp) break;
        if (statement.text == kVersionQuery) run.versionRead = true;
        if (!statement.query && statement.file == "vemradb.dat") ++run.mainStatements;
    }
    run.storedVersion = reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1);
    return run;
}

class ArgumentsTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, StartsWhereTheArgumentSays) {
    const ArgumentCase& c = GetParam();
    const ArgumentRun run = RunWith(c.arguments);
    EXPECT_EQ(run.tool.exitStatus, 0) << run.tool.errors;
    EXPECT_EQ(run.storedVersion, 201);
    EXPECT_EQ(run.versionRead, c.start == Start::Stored);
    EXPECT_EQ(run.tool.output.rfind("dbversion: 30, ", 0) == 0, c.start == Start::Stored);
    // The samples' stored version 30 lies below every step, as 0 does.
    static const long all = RunWith({"0"}).mainStatements;
    static const long from150 = RunWith({"150"}).mainStatements;
    ASSERT_GT(all, from150);
    ASSERT_GT(from150, 0);
    const long expected = c.start == Start::From150 ? from150 : c.start == Start::None ? 0 : all;
    EXPECT_EQ(run.mainStatements, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ArgumentsTest,
    testing::Values(ArgumentCase{"NoArgument", {}, Start::Stored},
                    ArgumentCase{"TwoArguments", {"150", "160"}, Start::Stored},
                    ArgumentCase{"ThreeArguments", {"", "", ""}, Start::Stored},
                    ArgumentCase{"Empty", {""}, Start::All},
                    ArgumentCase{"Letters", {"v150"}, Start::All},
                    ArgumentCase{"BlanksAndSign", {" \t+150"}, Start::From150},
                    ArgumentCase{"TextAfterTheNumber", {"150abc"}, Start::From150},
                    ArgumentCase{"Negative", {"-150"}, Start::All},
                    ArgumentCase{"BeyondThirtyTwoBits", {"99999999999999999999"}, Start::None},
                    ArgumentCase{"BelowThirtyTwoBits", {"-99999999999999999999"}, Start::All}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

}  // namespace
