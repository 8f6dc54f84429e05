// Real runs of the tool with the argument forms a user may type. Arguments
// that are whole numbers (white space around and a sign allowed) start an
// upgrade: the main chain starts from the version read from the main
// database unless exactly one argument is given, which is where it starts
// (the version is read before anything else all the same), and every such
// run stores version 201 and ends with status 0. An option prints and exits;
// anything else, a number with text after it too, is a usage error. Neither an option nor a usage error changes a byte of either
// database or sends a statement that writes; only --status sends queries.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/usage.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/scoped_language.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

// RunWith compares this with the whole text of a logged statement, so spacing, case and the
// semicolon count. If the tool words its query differently, versionQueries stays 0 and the upgrade
// cases fail.
constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";
// Marks where RunWith stops counting. Without an exact match the counts would run on to the end of
// the log and take in whatever is sent after the main chain.
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";

// The first four are upgrades and differ in where the main chain starts: the stored version, a
// number below the steps, 150, or a number past the last step. The other four must leave the
// databases alone. Stored and All expect the same number of statements; what tells them apart is
// whether the output opens with the stored version.
enum class Outcome { Stored, All, From150, None, Help, Version, Status, UsageError };

// One row of the table at the end of the file. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    Outcome outcome;
    // Held without its line break: the test adds that and the closing hint about --help. It is
    // read for UsageError alone, so other rows leave it empty.
    const char* usageError = "";  // the line before the usage
    bool chinese = false;         // the user's language is Chinese
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

struct ArgumentRun {
    testing_db::ToolRun tool;
    std::vector<reliability::LoggedStatement> statements;
    int versionQueries = 0;  // before the main version stamp
    // Counts what the log does not mark as a query, and for vemradb.dat alone. It shows which
    // steps were sent without listing them.
    long mainStatements = 0;  // sent to the main database before its version stamp
    long long storedVersion = 0;
    bool filesUnchanged = false;
    bool runLogWritten = false;
};

// Builds a fresh sample pair for each call, runs the tool on it once and gathers what the checks
// need into the result, since the directory object ends with the call. Runs therefore never see
// each other's changes, and the test may call this again for its reference counts.
ArgumentRun RunWith(const std::vector<std::string>& arguments, bool chinese = false) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    // Both files are read before the tool starts, so that filesUnchanged compares whole contents,
    // not just the version or the rows.
    const std::string mainBefore = reliability::ReadBytes(dir / "vemradb.dat");
    const std::string arbitrageBefore = reliability::ReadBytes(dir / "VarUruzuvozi.dat");
    ArgumentRun run;
    run.tool = reliability::RunInterruptible(dir.path(), dir / "statements.log", 0, arguments,
                                             chinese ? std::vector<std::string>{"LANG=zh_CN.UTF-8"}
                                                     : std::vector<std::string>{});
    run.statements = reliability::ReadStatementLog(dir / "statements.log");
    // The stamp is tested first, so it is not counted although it writes. With the start
    // 99999999999999999999 no step is sent and mainStatements must be 0; counting before the break
    // would give 1.
    for (const auto& statement : run.statements) {
        if (statement.text == kMainStamp) break;
        if (statement.text == kVersionQuery) ++run.versionQueries;
        if (!statement.query && statement.file == "vemradb.dat") ++run.mainStatements;
    }
    // Taken from the database file itself, so the check of the stored version does not rest on the
    // logged text of the stamp.
    run.storedVersion = reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1);
    run.filesUnchanged = reliability::ReadBytes(dir / "vemradb.dat") == mainBefore &&
                         reliability::ReadBytes(dir / "VarUruzuvozi.dat") == arbitrageBefore;
    run.runLogWritten = fs::exists(dir / "dbupgrade.log");
    return run;
}

class ArgumentsTest : public testing::TestWithParam<ArgumentCase> {};

// Runs the tool once for a row, then judges it by outcome. The upgrade outcomes share one block
// that returns from the test; the others break out of the switch and meet the common checks below
// it, that nothing was changed. A new outcome that leaves the databases alone must break, not
// return.
TEST_P(ArgumentsTest, NumbersStartWhereTheySayAndNothingElseTouchesTheDatabases) {
    const ArgumentCase& c = GetParam();
    const ArgumentRun run = RunWith(c.arguments, c.chinese);
    switch (c.outcome) {
        case Outcome::Stored:
        case Outcome::All:
        case Outcome::From150:
        case Outcome::None: {
            // Steps left out leave the layout incomplete.
            const bool allSteps = c.outcome == Outcome::Stored || c.outcome == Outcome::All;
            // Storing 201 is not enough for status 0: with a start of 150, or one past the last
            // step, the run still stamps the database but must report 12.
            EXPECT_EQ(run.tool.exitStatus, allSteps ? 0 : 12) << run.tool.errors;
            // Numbers it ignores, or steps a start version skips, it says so
            // before anything else.
            std::string said;
            // --no-wait is no start version, so it is left out of the count. {"150", "--no-wait",
            // "160"} gives 2 and expects the note about ignored numbers; {"--no-wait", "150"}
            // gives 1 and expects the note about skipped steps.
            const auto numbers = std::count_if(c.arguments.begin(), c.arguments.end(),
                                               [](const std::string& argument) { return argument != "--no-wait"; });
            if (numbers >= 2) {
                said = "dbupgrade: a run takes one start version or none; with more it ignores them all and starts "
                       "from the stored version.\n";
            } else if (c.outcome == Outcome::From150 || c.outcome == Outcome::None) {
                // The range ends at 149 because a start of 150 still sends step 150. The None row
                // passes 99999999999999999999, which the tool is expected to report as 2147483647,
                // the largest signed 32-bit value.
                said = std::string("dbupgrade: vemradb.dat is at version 30; starting from ") +
                       (c.outcome == Outcome::From150 ? "150 skips steps 31-127, 129-149"
                                                      : "2147483647 skips steps 31-127, 129-200") +
                       ", and the run stores 201 all the same: later only dbupgrade 31 or dbupgrade --restore sends "
                       "them.\n";
            }
            std::string errors = run.tool.errors;
            // rfind with position 0 tests for a prefix. The note is then cut from a copy, so that
            // run.tool.errors stays whole for the failure messages.
            EXPECT_EQ(errors.rfind(said, 0), 0u) << errors;
            errors.erase(0, said.size());
            EXPECT_EQ(testing_db::LastLine(errors).rfind(allSteps ? "Upgrade complete: "
                                                                  : "Upgrade finished but incomplete: ",
                                                         0),
                      0u)
                << run.tool.errors;
            EXPECT_EQ(run.storedVersion, 201);
            EXPECT_TRUE(run.runLogWritten);
            // Once, before anything else, whether or not the run starts from it.
            EXPECT_EQ(run.versionQueries, 1);
            // Compares two truths, so it checks both directions: the output opens with the stored
            // version when the run starts from it, and must not when a single number was given,
            // even one like -5 that sends the same steps.
            EXPECT_EQ(run.tool.output.rfind("dbversion: 30, ", 0) == 0, c.outcome == Outcome::Stored);
            // The samples' stored version 30 lies below every step, as 0 does.
            static const long all = RunWith({"0"}).mainStatements;
            // Being static, the two reference runs happen once in a process, when the first
            // upgrade case gets here, and later cases reuse their counts.
            static const long from150 = RunWith({"150"}).mainStatements;
            // The counts must differ from each other and from 0, or a match below could not tell a
            // full run, a start at 150 and a start past the end apart. ASSERT ends the test here,
            // as the comparison would prove nothing.
            ASSERT_GT(all, from150);
            ASSERT_GT(from150, 0);
            const long expected = c.outcome == Outcome::From150 ? from150 : c.outcome == Outcome::None ? 0 : all;
            EXPECT_EQ(run.mainStatements, expected);
            return;
        }
        case Outcome::Help: {
            // Usage() is called in the test's own process, which the LANG given to the tool does
            // not reach, so the language is set here too. The braces of the case limit it to these
            // checks.
            const testing_db::ScopedLanguage language(c.chinese ? upgrade::Language::Chinese
                                                                : upgrade::Language::English);
            EXPECT_EQ(run.tool.exitStatus, 0);
            EXPECT_EQ(run.tool.output, upgrade::Usage());
            EXPECT_EQ(run.tool.errors, "");
            break;
        }
        case Outcome::Version:
            EXPECT_EQ(run.tool.exitStatus, 0);
            if (c.chinese) {
                // The width comes from the test's own pointers, 8 bytes giving 64, so test and
                // tool must be built for the same width. The expected text goes through Gbk
                // although the run was given a UTF-8 LANG.
                EXPECT_EQ(run.tool.output,
                          testing_db::Gbk("dbupgrade " DBUPGRADE_VERSION "（" + std::to_string(sizeof(void*) * 8) +
                                          " 位）\n把 vemradb.dat 升级到版本 201，把 VarUruzuvozi.dat 升级到版本 44\n"));
            } else {
                EXPECT_EQ(run.tool.output, "dbupgrade " DBUPGRADE_VERSION " (" + std::to_string(sizeof(void*) * 8) +
                                               "-bit)\nbrings vemradb.dat to version 201 and VarUruzuvozi.dat to "
                                               "version 44\n");
            }
            EXPECT_EQ(run.tool.errors, "");
            break;
        case Outcome::Status:
            // The report's texts are tested in status_test.cpp; the sample
            // pair has steps pending.
            EXPECT_EQ(run.tool.exitStatus, 13) << run.tool.errors;
            EXPECT_EQ(run.tool.output.rfind("dbupgrade " DBUPGRADE_VERSION " status\n", 0), 0u) << run.tool.output;
            // An empty log would let the loop below pass without looking at a single statement.
            EXPECT_FALSE(run.statements.empty());
            break;
        case Outcome::UsageError:
            EXPECT_EQ(run.tool.exitStatus, 4);
            EXPECT_EQ(run.tool.output, "");
            // The whole error text is compared, so an extra line fails the case as surely as a
            // wrong one.
            EXPECT_EQ(run.tool.errors, std::string(c.usageError) + "\ndbupgrade --help shows the options\n");
            break;
    }
    EXPECT_TRUE(run.filesUnchanged);
    EXPECT_FALSE(run.runLogWritten);
    // Two rules in one loop: a logged statement has to be a query, and its mere presence is a
    // failure unless the outcome is Status. For help, version and usage errors the log must
    // therefore be empty.
    for (const auto& statement : run.statements) {
        EXPECT_TRUE(statement.query) << statement.text;
        EXPECT_EQ(c.outcome, Outcome::Status) << statement.text;
    }
}

// The wording of a usage error depends on how many arguments remain without --no-wait. A lone
// "2O1" is "neither a start version nor an option", also beside --no-wait; after "150" it "is not
// a start version". An option beside a number "must be the only argument", whichever comes first.
INSTANTIATE_TEST_SUITE_P(
    Forms, ArgumentsTest,
    testing::Values(
        ArgumentCase{"NoArgument", {}, Outcome::Stored},
        ArgumentCase{"TwoNumbers", {"150", "160"}, Outcome::Stored},
        ArgumentCase{"ThreeNumbers", {" 1", "-2", "+3 "}, Outcome::Stored},
        ArgumentCase{"BlankBefore", {" 150"}, Outcome::From150},
        ArgumentCase{"TabBefore", {"\t150"}, Outcome::From150},
        ArgumentCase{"BlanksAndSign", {" \t+150"}, Outcome::From150},
        ArgumentCase{"BlankAfter", {"150 "}, Outcome::From150},
        ArgumentCase{"TextAfterTheNumber", {"150abc"}, Outcome::UsageError,
                     "dbupgrade: \"150abc\" is neither a start version nor an option"},
        ArgumentCase{"LetterOForAZero", {"2O1"}, Outcome::UsageError,
                     "dbupgrade: \"2O1\" is neither a start version nor an option"},
        ArgumentCase{"BlankInside", {"1 5"}, Outcome::UsageError,
                     "dbupgrade: \"1 5\" is neither a start version nor an option"},
        ArgumentCase{"NumberAndTypo", {"150", "2O1"}, Outcome::UsageError, "dbupgrade: \"2O1\" is not a start version"},
        ArgumentCase{"Negative", {"-5"}, Outcome::All},
        ArgumentCase{"PlusSign", {"+3"}, Outcome::All},
        ArgumentCase{"BeyondThirtyTwoBits", {"99999999999999999999"}, Outcome::None},
        ArgumentCase{"BelowThirtyTwoBits", {"-99999999999999999999"}, Outcome::All},
        ArgumentCase{"DashH", {"-h"}, Outcome::Help},
        ArgumentCase{"DashDashHelp", {"--help"}, Outcome::Help},
        ArgumentCase{"SlashQuestionMark", {"/?"}, Outcome::Help},
        ArgumentCase{"DashQuestionMark", {"-?"}, Outcome::Help},
        ArgumentCase{"SlashH", {"/h"}, Outcome::Help},
        ArgumentCase{"HelpInChinese", {"--help"}, Outcome::Help, "", true},
        ArgumentCase{"Version", {"--version"}, Outcome::Version},
        ArgumentCase{"VersionInChinese", {"--version"}, Outcome::Version, "", true},
        ArgumentCase{"Status", {"--status"}, Outcome::Status},
        ArgumentCase{"Letters", {"abc"}, Outcome::UsageError,
                     "dbupgrade: \"abc\" is neither a start version nor an option"},
        ArgumentCase{"HelpWord", {"help"}, Outcome::UsageError,
                     "dbupgrade: \"help\" is neither a start version nor an option"},
        ArgumentCase{"QuestionMark", {"?"}, Outcome::UsageError,
                     "dbupgrade: \"?\" is neither a start version nor an option"},
        ArgumentCase{"Empty", {""}, Outcome::UsageError, "dbupgrade: \"\" is neither a start version nor an option"},
        ArgumentCase{"LetterBeforeTheNumber", {"v150"}, Outcome::UsageError,
                     "dbupgrade: \"v150\" is neither a start version nor an option"},
        ArgumentCase{"SlashBeforeTheNumber", {"/150"}, Outcome::UsageError,
                     "dbupgrade: \"/150\" is neither a start version nor an option"},
        ArgumentCase{"TwoSigns", {"--5"}, Outcome::UsageError,
                     "dbupgrade: \"--5\" is neither a start version nor an option"},
        ArgumentCase{"UnknownOption", {"-x"}, Outcome::UsageError,
                     "dbupgrade: \"-x\" is neither a start version nor an option"},
        ArgumentCase{"ThreeEmpty", {"", "", ""}, Outcome::UsageError, "dbupgrade: \"\" is not a start version"},
        ArgumentCase{"NumberAndWord", {"150", "abc"}, Outcome::UsageError,
                     "dbupgrade: \"abc\" is not a start version"},
        ArgumentCase{"OptionAndNumber", {"--status", "150"}, Outcome::UsageError,
                     "dbupgrade: \"--status\" must be the only argument"},
        ArgumentCase{"NumberAndOption", {"150", "--help"}, Outcome::UsageError,
                     "dbupgrade: \"--help\" must be the only argument"},
        // --no-wait beside every form, before or after it.
        ArgumentCase{"NoWaitAlone", {"--no-wait"}, Outcome::Stored},
        ArgumentCase{"NoWaitAndNumber", {"--no-wait", "150"}, Outcome::From150},
        ArgumentCase{"NumberAndNoWait", {"150", "--no-wait"}, Outcome::From150},
        ArgumentCase{"NoWaitBetweenNumbers", {"150", "--no-wait", "160"}, Outcome::Stored},
        ArgumentCase{"NoWaitAndHelp", {"--no-wait", "--help"}, Outcome::Help},
        ArgumentCase{"VersionAndNoWait", {"--version", "--no-wait"}, Outcome::Version},
        ArgumentCase{"StatusAndNoWait", {"--status", "--no-wait"}, Outcome::Status},
        ArgumentCase{"NoWaitAndTypo", {"--no-wait", "2O1"}, Outcome::UsageError,
                     "dbupgrade: \"2O1\" is neither a start version nor an option"},
        ArgumentCase{"NoWaitOptionAndNumber", {"--status", "--no-wait", "150"}, Outcome::UsageError,
                     "dbupgrade: \"--status\" must be the only argument"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

}  // namespace
