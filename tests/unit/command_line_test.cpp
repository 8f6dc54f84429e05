// The command line read into an upgrade or one option.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/exit_status.h"

namespace {

using upgrade::Request;

// Holds what counts as a number, an option or neither when no --no-wait is given. Each row goes
// through ReadCommandLine on its own, so rows can be added or reordered freely.
TEST(CommandLineTest, NumbersUpgradeOptionsStandAloneAnythingElseIsAUsageError) {
    struct Case {
        // The arguments without the program's name: the first row is empty, is passed with a count
        // of 0, and still has to read as a plain upgrade.
        std::vector<const char*> arguments;
        Request request;
        // The whole message, compared to the last character, so a change of wording in the reader
        // has to be made here too. It is empty in the rows that are accepted.
        const char* usageError;
    };
    // A number may have white space before it, one sign and a blank after it: " 150", "+3" and
    // "150 " pass, while "+-5", "- 5" and "1 5" do not. Size does not matter, as the long row of
    // nines is still an upgrade. Options match by exact case, so -H is refused. The message
    // depends on the count: "abc" alone is neither a start version nor an option, but "abc" beside
    // "150" is just not a start version. "2O1" has the letter O in the middle.
    const Case cases[] = {
        {{}, Request::Upgrade, ""},
        {{"150"}, Request::Upgrade, ""},
        {{" 150"}, Request::Upgrade, ""},
        {{"\t150"}, Request::Upgrade, ""},
        {{"\n\v\f\r 12"}, Request::Upgrade, ""},
        {{"-5"}, Request::Upgrade, ""},
        {{"+3"}, Request::Upgrade, ""},
        {{"150 "}, Request::Upgrade, ""},
        {{"99999999999999999999"}, Request::Upgrade, ""},
        {{"150", "160"}, Request::Upgrade, ""},
        {{"1", "-2", "+3"}, Request::Upgrade, ""},
        {{"150abc"}, Request::UsageError, "dbupgrade: \"150abc\" is neither a start version nor an option"},
        {{"2O1"}, Request::UsageError, "dbupgrade: \"2O1\" is neither a start version nor an option"},
        {{"1 5"}, Request::UsageError, "dbupgrade: \"1 5\" is neither a start version nor an option"},
        {{"150", "2O1"}, Request::UsageError, "dbupgrade: \"2O1\" is not a start version"},
        {{"-h"}, Request::Help, ""},
        {{"--help"}, Request::Help, ""},
        {{"/?"}, Request::Help, ""},
        {{"-?"}, Request::Help, ""},
        {{"/h"}, Request::Help, ""},
        {{"--version"}, Request::Version, ""},
        {{"--status"}, Request::Status, ""},
        {{"abc"}, Request::UsageError, "dbupgrade: \"abc\" is neither a start version nor an option"},
        {{"help"}, Request::UsageError, "dbupgrade: \"help\" is neither a start version nor an option"},
        {{"?"}, Request::UsageError, "dbupgrade: \"?\" is neither a start version nor an option"},
        {{""}, Request::UsageError, "dbupgrade: \"\" is neither a start version nor an option"},
        {{" "}, Request::UsageError, "dbupgrade: \" \" is neither a start version nor an option"},
        {{"/150"}, Request::UsageError, "dbupgrade: \"/150\" is neither a start version nor an option"},
        {{"--5"}, Request::UsageError, "dbupgrade: \"--5\" is neither a start version nor an option"},
        {{"+-5"}, Request::UsageError, "dbupgrade: \"+-5\" is neither a start version nor an option"},
        {{"- 5"}, Request::UsageError, "dbupgrade: \"- 5\" is neither a start version nor an option"},
        {{"-x"}, Request::UsageError, "dbupgrade: \"-x\" is neither a start version nor an option"},
        {{"-H"}, Request::UsageError, "dbupgrade: \"-H\" is neither a start version nor an option"},
        {{"--HELP"}, Request::UsageError, "dbupgrade: \"--HELP\" is neither a start version nor an option"},
        {{"v150"}, Request::UsageError, "dbupgrade: \"v150\" is neither a start version nor an option"},
        {{"\xa3\xb1\xa3\xb5\xa3\xb0"}, Request::UsageError,  // full-width digits in GBK
         "dbupgrade: \"\xa3\xb1\xa3\xb5\xa3\xb0\" is neither a start version nor an option"},
        {{"150", "abc"}, Request::UsageError, "dbupgrade: \"abc\" is not a start version"},
        {{"abc", "150"}, Request::UsageError, "dbupgrade: \"abc\" is not a start version"},
        {{"", "", ""}, Request::UsageError, "dbupgrade: \"\" is not a start version"},
        {{"--status", "150"}, Request::UsageError, "dbupgrade: \"--status\" must be the only argument"},
        {{"150", "--help"}, Request::UsageError, "dbupgrade: \"--help\" must be the only argument"},
        {{"--version", "--version"}, Request::UsageError, "dbupgrade: \"--version\" must be the only argument"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make empty and blank arguments visible in a failure: {"", "", ""} is shown
        // as " [] [] []", and no arguments at all as nothing.
        for (const char* argument : c.arguments) shown += std::string(" [") + argument + "]";
        // For the empty row data() may be a null pointer, so the reader has to go by the count and
        // not look at the array first.
        const upgrade::CommandLine read =
            upgrade::ReadCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        // The start version itself is not compared in this test, so the rows with signs or too
        // many digits say only that the request is an upgrade, not which number was read.
        EXPECT_EQ(read.request, c.request) << shown;
        EXPECT_EQ(read.usageError, c.usageError) << shown;
        // No row in this table has --no-wait, so the flag has to stay false for accepted and
        // refused command lines alike.
        EXPECT_FALSE(read.noWait) << shown;
    }
}

// Holds that --no-wait changes nothing but its own flag: wherever it stands, the rest has to give
// the result it would give alone.
TEST(CommandLineTest, NoWaitAccompaniesEveryFormInAnyOrder) {
    struct Case {
        std::vector<const char*> arguments;
        Request request;
        // Set only where exactly one number is given. With 150 and 160 there is no single version
        // to start from, so it is empty and startVersionsIgnored is true instead.
        std::optional<int32_t> startVersion;
        // Empty both for --restore without a folder and for requests that have nothing to do with
        // restoring; only the request tells the two apart.
        const char* restoreFolder;
        bool startVersionsIgnored;
        const char* usageError;
    };
    // --no-wait does not count as an argument. {"--no-wait", "abc"} therefore gets the message for
    // a single argument, and --restore finds its folder even with --no-wait between them. It may
    // be repeated, unlike --version in the table above. With "a" and "b" after --restore one
    // argument is too many, and the message names the option, not the extra folder.
    const Case cases[] = {
        {{"--no-wait"}, Request::Upgrade, std::nullopt, "", false, ""},
        {{"--no-wait", "--no-wait"}, Request::Upgrade, std::nullopt, "", false, ""},
        {{"--no-wait", "150"}, Request::Upgrade, 150, "", false, ""},
        {{"150", "--no-wait"}, Request::Upgrade, 150, "", false, ""},
        {{"150", "--no-wait", "160"}, Request::Upgrade, std::nullopt, "", true, ""},
        {{"--no-wait", "--status"}, Request::Status, std::nullopt, "", false, ""},
        {{"--status", "--no-wait"}, Request::Status, std::nullopt, "", false, ""},
        {{"--no-wait", "--help"}, Request::Help, std::nullopt, "", false, ""},
        {{"/?", "--no-wait"}, Request::Help, std::nullopt, "", false, ""},
        {{"--version", "--no-wait"}, Request::Version, std::nullopt, "", false, ""},
        {{"--no-wait", "--restore"}, Request::Restore, std::nullopt, "", false, ""},
        {{"--restore", "--no-wait"}, Request::Restore, std::nullopt, "", false, ""},
        {{"--no-wait", "--restore", "2026-12-18_194604"}, Request::Restore, std::nullopt, "2026-12-18_194604", false,
         ""},
        {{"--restore", "2026-12-18_194604", "--no-wait"}, Request::Restore, std::nullopt, "2026-12-18_194604", false,
         ""},
        {{"--restore", "--no-wait", "2026-12-18_194604"}, Request::Restore, std::nullopt, "2026-12-18_194604", false,
         ""},
        // The rest as without it.
        {{"--no-wait", "--status", "150"}, Request::UsageError, std::nullopt, "", false,
         "dbupgrade: \"--status\" must be the only argument"},
        {{"--no-wait", "abc"}, Request::UsageError, std::nullopt, "", false,
         "dbupgrade: \"abc\" is neither a start version nor an option"},
        {{"--restore", "a", "b", "--no-wait"}, Request::UsageError, std::nullopt, "", false,
         "dbupgrade: \"--restore\" must be the only argument"},
        {{"--no-wait", "--no_wait"}, Request::UsageError, std::nullopt, "", false,
         "dbupgrade: \"--no_wait\" is neither a start version nor an option"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" [") + argument + "]";
        const upgrade::CommandLine read =
            upgrade::ReadCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(read.request, c.request) << shown;
        // An empty optional equals only another empty one, so a reader that gave 0 for "no
        // version" would fail here.
        EXPECT_EQ(read.startVersion, c.startVersion) << shown;
        EXPECT_EQ(read.restoreFolder, c.restoreFolder) << shown;
        EXPECT_EQ(read.startVersionsIgnored, c.startVersionsIgnored) << shown;
        EXPECT_EQ(read.usageError, c.usageError) << shown;
        // True in the usage error rows as well: a refused command line still has to report that
        // --no-wait was on it.
        EXPECT_TRUE(read.noWait) << shown;
    }
}

// --json goes with --status alone, in any order with --no-wait; anywhere
// else it is a usage error that names it, and the rest is read as before.
TEST(CommandLineTest, JsonOnlyWithStatus) {
    struct Case {
        std::vector<const char*> arguments;
        Request request;
        // True only when the command line is accepted. A refused one reports false even though
        // --json was given, while noWait keeps its value: {"--no-wait", "--json", "--help"}
        // expects json false and noWait true.
        bool json;
        bool noWait;
        const char* usageError;
    };
    // An error in the rest comes before a misplaced --json: {"--json", "abc"} names abc, while
    // {"--json", "150"}, whose rest is a valid upgrade, names --json. Only one --json goes with
    // --status; a second counts as an extra argument, so the message then names --status. --json
    // alone is refused, although no arguments at all would be an upgrade.
    const Case cases[] = {
        {{"--status", "--json"}, Request::Status, true, false, ""},
        {{"--json", "--status"}, Request::Status, true, false, ""},
        {{"--json", "--no-wait", "--status"}, Request::Status, true, true, ""},
        {{"--status", "--no-wait", "--json"}, Request::Status, true, true, ""},
        {{"--status"}, Request::Status, false, false, ""},
        {{"--json"}, Request::UsageError, false, false, "dbupgrade: \"--json\" goes with --status only"},
        {{"--json", "150"}, Request::UsageError, false, false, "dbupgrade: \"--json\" goes with --status only"},
        {{"--restore", "--json"}, Request::UsageError, false, false, "dbupgrade: \"--json\" goes with --status only"},
        {{"--no-wait", "--json", "--help"}, Request::UsageError, false, true,
         "dbupgrade: \"--json\" goes with --status only"},
        {{"--json", "--version"}, Request::UsageError, false, false, "dbupgrade: \"--json\" goes with --status only"},
        {{"--json", "--status", "--json"}, Request::UsageError, false, false,
         "dbupgrade: \"--status\" must be the only argument"},
        {{"--json", "abc"}, Request::UsageError, false, false,
         "dbupgrade: \"abc\" is neither a start version nor an option"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" [") + argument + "]";
        const upgrade::CommandLine read =
            upgrade::ReadCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(read.request, c.request) << shown;
        EXPECT_EQ(read.json, c.json) << shown;
        EXPECT_EQ(read.noWait, c.noWait) << shown;
        EXPECT_EQ(read.usageError, c.usageError) << shown;
    }
}

// --verbose and --check-in FOLDER go with --check alone, in any order with
// it and --no-wait; --check itself stands alone like every option.
TEST(CommandLineTest, VerboseAndCheckInOnlyWithCheck) {
    struct Case {
        std::vector<const char*> arguments;
        Request request;
        // Like json above, false in the refused rows even where --verbose was given, as in
        // {"--status", "--verbose"}.
        bool verbose;
        // The argument after --check-in as it stands, blanks included. It is empty when no folder
        // was given and also when the command line is refused: {"--check-in", "x"} expects "", not
        // "x".
        const char* checkFolder;
        bool noWait;
        const char* usageError;
    };
    // --check-in takes whatever follows it, even something that looks like an option: in
    // {"--check", "--check-in", "--verbose", "--verbose"} the first --verbose is the folder and
    // the second sets the flag. --restore does not do so with --check, which is reported as a
    // second argument instead. When --check-in comes last there is nothing to take, and that has a
    // message of its own, even though --check is present.
    const Case cases[] = {
        {{"--check"}, Request::Check, false, "", false, ""},
        {{"--check", "--verbose"}, Request::Check, true, "", false, ""},
        {{"--verbose", "--no-wait", "--check"}, Request::Check, true, "", true, ""},
        {{"--check-in", "D:\\scratch", "--check"}, Request::Check, false, "D:\\scratch", false, ""},
        {{"--check", "--check-in", "--verbose", "--verbose"}, Request::Check, true, "--verbose", false, ""},
        {{"--check", "--no-wait", "--check-in", "a b", "--verbose"}, Request::Check, true, "a b", true, ""},
        {{"--verbose"}, Request::UsageError, false, "", false, "dbupgrade: \"--verbose\" goes with --check only"},
        {{"--status", "--verbose"}, Request::UsageError, false, "", false,
         "dbupgrade: \"--verbose\" goes with --check only"},
        {{"--check-in", "x"}, Request::UsageError, false, "", false,
         "dbupgrade: \"--check-in\" goes with --check only"},
        {{"--check-in", "x", "150"}, Request::UsageError, false, "", false,
         "dbupgrade: \"--check-in\" goes with --check only"},
        {{"--check", "--check-in"}, Request::UsageError, false, "", false,
         "dbupgrade: \"--check-in\" needs the folder for the rehearsal after it"},
        {{"--check", "150"}, Request::UsageError, false, "", false, "dbupgrade: \"--check\" must be the only argument"},
        {{"--check", "--json"}, Request::UsageError, false, "", false, "dbupgrade: \"--json\" goes with --status only"},
        {{"--restore", "--check"}, Request::UsageError, false, "", false,
         "dbupgrade: \"--restore\" must be the only argument"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" [") + argument + "]";
        const upgrade::CommandLine read =
            upgrade::ReadCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(read.request, c.request) << shown;
        EXPECT_EQ(read.verbose, c.verbose) << shown;
        // Together with the verbose check this shows that the folder was consumed once: a reader
        // that also took the folder "--verbose" as the flag would still pass that row, but one
        // that skipped the second --verbose would not.
        EXPECT_EQ(read.checkFolder, c.checkFolder) << shown;
        EXPECT_EQ(read.noWait, c.noWait) << shown;
        EXPECT_EQ(read.usageError, c.usageError) << shown;
    }
}

}  // namespace
