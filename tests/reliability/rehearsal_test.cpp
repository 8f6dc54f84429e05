// dbupgrade --check against real runs on the same pairs: the rehearsal ends
// with the real run's exit status, verdict or stop, and leaves in its copy
// what the real run leaves in the client's files, while the client's folder
// keeps every byte but its run log and lock; a pair held by another program
// is refused as a run refuses it; a rehearsal killed part way leaves the
// originals as they were and a folder no later command uses; --status names
// the last rehearsal.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/json.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
// Start of the name of the folder a rehearsal makes under TMPDIR. The tests find leftover folders
// by it and look for it in the run log's "rehearsal: on a copy" line.
constexpr char kScratchPrefix[] = "dbupgrade-check-";
// Refuses the progress record of step 99, so that a run stops there.
constexpr char kRefusingTrigger[] =
    "create trigger refuse before update on verinfo when new.dbversion = 100 begin select raise(abort, 'no'); end;";

// Every file of a folder by name, with the SHA-256 of its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> checksums;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Subfolders are passed over, so one that appears or goes does not show in the map; a test
        // that cares about such a name has to ask for it by itself.
        if (entry.is_regular_file()) checksums[entry.path().filename().string()] = reliability::Sha256Sum(entry.path());
    }
    return checksums;
}

// The client's folder as a rehearsal may leave it: what was there, and a run
// log and a lock file besides; the tool and the library a run of the tool
// puts beside them are left out.
std::map<std::string, std::string> ButLogAndLock(std::map<std::string, std::string> files) {
    // The map is a copy of the caller's, and erasing a name that is absent does nothing, so the
    // same filter fits a listing taken before the tool ran and one taken after.
    for (const char* name : {"dbupgrade.log", "dbupgrade.lock", "dbupgrade", "libvemradb.so"}) files.erase(name);
    return files;
}

// Gives names, not paths, as a sorted set, so that two listings taken at different times can be
// compared whole.
std::set<std::string> ScratchFolders(const fs::path& temporary) {
    std::set<std::string> folders;
    for (const std::string& name : reliability::EntryNames(temporary)) {
        if (name.starts_with(kScratchPrefix)) folders.insert(name);
    }
    return folders;
}

// The English last line of a rehearsal that ran to its end, whether the real run would finish or
// stop. A refused rehearsal ends with other words, which HeldPairIsRefusedAsARunIs spells out.
std::string Headline(int status) {
    return "Rehearsal done; nothing of the client's was changed: a real run would end with exit status " +
           std::to_string(status) + ".";
}

// The real run's verdict as it shows it, its headline last: what follows the
// last empty line of its standard error.
std::string VerdictShown(const std::string& errors) {
    // The last empty line counts, not the first: "a\n\nb\n\nc\n" gives "c\n". Text without an
    // empty line is returned whole.
    const size_t blank = errors.rfind("\n\n");
    return blank == std::string::npos ? errors : errors.substr(blank + 2);
}

// The statements a run's reports of a failed statement name ("... fail: [S]"
// and the like), on standard output.
std::vector<std::string> ReportedStatements(const std::string& output) {
    // The match runs from "fail", in any case of letters, over everything up to the next "[", and
    // captures up to the first "]": "Execute Fail: [drop table x]" gives "drop table x". Being
    // static, the expression is compiled once.
    static const std::regex report("fail[^\\[]*\\[([^\\]]*)\\]", std::regex::icase);
    std::vector<std::string> statements;
    for (auto match = std::sregex_iterator(output.begin(), output.end(), report); match != std::sregex_iterator();
         ++match) {
        statements.push_back((*match)[1]);
    }
    return statements;
}

// A starting state of the client's folder and the exit status a real run has to give on it. The
// main database is main_v30 in each case; Build turns the other fields into files.
struct Pair {
    const char* name;
    const char* arbitrage;  // the fixture, or none
    const char* trigger;    // run on the main database, or none
    bool upgradedBefore;    // a real run has brought it up already
    int status;
};

// The last pair alone ends with 11, so it alone reaches the branch of the test that compares the
// reason for a stop; the other four compare verdicts.
const Pair kPairs[] = {
    {"OldMainNewArbitrage", "arbitrage_initial", nullptr, false, 0},
    {"OldMainOldArbitrage", "arbitrage_v28", nullptr, false, 0},
    {"NoArbitrageDatabase", nullptr, nullptr, false, 0},
    {"UpgradedAlready", "arbitrage_initial", nullptr, true, 0},
    {"StepRefusedByATrigger", "arbitrage_initial", kRefusingTrigger, false, 11},
};

// Called twice for a pair, on two folders, so that the rehearsal and the real run start from the
// same state without sharing a file.
void Build(const Pair& pair, const fs::path& directory) {
    testing_db::BuildDatabase(directory / kMainFile, "main_v30");
    if (pair.arbitrage != nullptr) testing_db::BuildDatabase(directory / kArbitrageFile, pair.arbitrage);
    // Comes after the fixture is built, since SQLite refuses a trigger on a table that does not
    // exist yet.
    if (pair.trigger != nullptr) testing_db::ExecuteOn(directory / kMainFile, pair.trigger);
    if (pair.upgradedBefore) {
        // This run leaves its backup folder and result file behind, which is why the test expects
        // both for this pair and neither for the others.
        EXPECT_EQ(testing_db::RunTool(directory).exitStatus, 0);
    }
}

TEST(RehearsalTest, GivesTheRealRunsOutcomeAndLeavesTheClientsFilesAsTheyWere) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        // Separate folders for the rehearsed pair, the pair upgraded for real, the rehearsal's
        // temporary files and the copy it hands over. What turns up in one can thus be put down to
        // one program run.
        const ScratchDirectory rehearsed, real, temporary, kept;
        Build(pair, rehearsed.path());
        Build(pair, real.path());
        // Taken after Build, so for a pair upgraded before it already holds what that first run
        // left.
        const std::map<std::string, std::string> before = FolderBytes(rehearsed.path());
        // TMPDIR sends the scratch folder to an empty place where any leftover shows. The second
        // variable has the tool leave its upgraded copy in `kept`, to be dumped after the scratch
        // folder is gone.
        const testing_db::ToolRun rehearsal = testing_db::RunTool(
            rehearsed.path(), {"--check"},
            {.environment = {"TMPDIR=" + temporary.path().string(),
                             "DBUPGRADE_KEEP_REHEARSAL_COPY=" + kept.path().string()}});
        const testing_db::ToolRun run = testing_db::RunTool(real.path());

        // The real run is the yardstick, so its own status is settled first. A failure here leaves
        // the whole test, later pairs included, because the comparisons below would mean nothing.
        ASSERT_EQ(run.exitStatus, pair.status) << run.errors;
        EXPECT_EQ(rehearsal.exitStatus, run.exitStatus) << rehearsal.errors;
        // Without --verbose the statements' output is held back; VerboseShowsWhatTheRealRunPrints
        // covers the other case.
        EXPECT_EQ(rehearsal.output, "");
        EXPECT_EQ(testing_db::LastLine(rehearsal.errors), Headline(run.exitStatus));
        if (run.exitStatus == 11) {
            // After a stop there is no verdict to compare. The rehearsal has to quote the last
            // line of the real run's standard error, the reason it stopped, word for word.
            EXPECT_NE(rehearsal.errors.find("A real run would stop as the rehearsal did: " +
                                            testing_db::LastLine(run.errors) + "\n"),
                      std::string::npos)
                << rehearsal.errors;
        } else {
            EXPECT_NE(rehearsal.errors.find(VerdictShown(run.errors)), std::string::npos) << rehearsal.errors;
            // Each statement the real run reported refused, listed with what
            // explains it (the console shows a screenful, the log the rest).
            const std::vector<std::string> refused = ReportedStatements(run.output);
            // Checked both ways: the heading has to be there when the real run reported a refused
            // statement, and has to be absent when it reported none.
            EXPECT_EQ(rehearsal.errors.find("Statements the engine refused") != std::string::npos, !refused.empty());
            const std::string log = reliability::ReadBytes(rehearsed / "dbupgrade.log");
            for (const std::string& statement : refused) {
                // The list entry has the form ": statement (explanation", so finding the statement
                // between these marks shows that an explanation was begun as well.
                EXPECT_NE(log.find(": " + statement + " ("), std::string::npos) << statement;
            }
        }
        // The real run is the reference, so a row counted as missing is one the rehearsal's copy
        // lacks, and an extra row is one the real run did not write.
        const auto differences =
            reliability::CompareOutcomes(reliability::DumpOutcome(real.path()), reliability::DumpOutcome(kept.path()));
        EXPECT_TRUE(differences.empty()) << reliability::Describe(differences);

        EXPECT_EQ(ButLogAndLock(FolderBytes(rehearsed.path())), ButLogAndLock(before));
        // A rehearsal makes neither the backup nor the result file. Where an earlier real run left
        // them, they have to be there still, hence the comparison with upgradedBefore rather than
        // with false.
        EXPECT_EQ(fs::exists(rehearsed / "dbupgrade-backup"), pair.upgradedBefore);
        EXPECT_EQ(fs::exists(rehearsed / "dbupgrade-result.json"), pair.upgradedBefore);
        // Holds for the pair that stops with 11 as well: the scratch folder is removed after a
        // stop just as after a full upgrade.
        EXPECT_TRUE(reliability::EntryNames(temporary.path()).empty());
        const std::string log = reliability::ReadBytes(rehearsed / "dbupgrade.log");
        EXPECT_NE(log.find("/dbupgrade --check\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\nrehearsal: on a copy of the databases in " + temporary.path().string() + "/" +
                           kScratchPrefix),
                  std::string::npos)
            << log;
        // For the pair with the trigger this looks for "dbupgrade ended with exit status 11:
        // rehearsal on a copy". The words after the status tell the record from that of a real run
        // with the same status.
        EXPECT_NE(log.find("dbupgrade ended with exit status " + std::to_string(run.exitStatus) +
                           ": rehearsal on a copy"),
                  std::string::npos)
            << log;
    }
}

TEST(RehearsalTest, VerboseShowsWhatTheRealRunPrints) {
    const ScratchDirectory rehearsed, real;
    testing_db::BuildSampleDatabases(rehearsed.path());
    testing_db::BuildSampleDatabases(real.path());
    const testing_db::ToolRun rehearsal = testing_db::RunTool(rehearsed.path(), {"--verbose", "--check"});
    const testing_db::ToolRun run = testing_db::RunTool(real.path());
    ASSERT_EQ(rehearsal.exitStatus, 0) << rehearsal.errors;
    EXPECT_EQ(rehearsal.output, run.output);
    // The chains' lines on standard error as well, before the report.
    const std::string chainStart = "Upgrading vemradb.dat: 169 steps from step 31.\n";
    EXPECT_NE(run.errors.find(chainStart), std::string::npos) << run.errors;
    // rfind from position 0 can match at the very start alone, so the rehearsal's standard error
    // has to begin with this line. In the real run's it may stand anywhere.
    EXPECT_EQ(rehearsal.errors.rfind(chainStart, 0), 0u) << rehearsal.errors;
}

TEST(RehearsalTest, HeldPairIsRefusedAsARunIs) {
    // One held file of the two is enough for a refusal, so each is held in turn with the other
    // left free.
    for (const char* file : {kMainFile, kArbitrageFile}) {
        SCOPED_TRACE(file);
        const ScratchDirectory dir, temporary;
        testing_db::BuildSampleDatabases(dir.path());
        // Another process keeps the file open for reading and writing, without a lock, until the
        // end of this round. Both the rehearsal and the real run below meet it.
        const reliability::FileHolder holder(dir / file, reliability::FileHolder::Kind::Open);
        const std::map<std::string, std::string> before = FolderBytes(dir.path());
        const testing_db::ToolRun rehearsal =
            testing_db::RunTool(dir.path(), {"--check"}, {.environment = {"TMPDIR=" + temporary.path().string()}});
        // Taken before the real run uses the same folder, so that it shows what the rehearsal
        // alone left there.
        const std::map<std::string, std::string> after = FolderBytes(dir.path());
        const testing_db::ToolRun run = testing_db::RunTool(dir.path());
        ASSERT_EQ(run.exitStatus, 7) << run.errors;
        EXPECT_EQ(rehearsal.exitStatus, 7);
        // The whole text is compared: the rehearsal repeats the real run's refusal unchanged and
        // adds one sentence of its own after it.
        EXPECT_EQ(rehearsal.errors,
                  run.errors +
                      "Rehearsal refused; nothing of the client's was changed: a real run would be refused the same "
                      "way (exit status 7).\n");
        EXPECT_EQ(ButLogAndLock(after), ButLogAndLock(before));
        EXPECT_TRUE(reliability::EntryNames(temporary.path()).empty());
    }
}

// A rehearsal killed in its chains leaves its folder behind: later
// rehearsals make folders of their own and a real run never looks there.
TEST(RehearsalTest, KilledRehearsalLeavesTheOriginalsAndAFolderNoLaterCommandUses) {
    // The number of executed statements after which the library kills the tool: at the very
    // beginning and at two later points of its work.
    for (const long killAfter : {1L, 120L, 400L}) {
        SCOPED_TRACE(killAfter);
        // The statement log gets a folder of its own; in either of the other two it would be an
        // extra file and upset the comparisons.
        const ScratchDirectory dir, temporary, statements;
        testing_db::BuildSampleDatabases(dir.path());
        const std::map<std::string, std::string> before = FolderBytes(dir.path());
        const std::string inTemporary = "TMPDIR=" + temporary.path().string();
        const testing_db::ToolRun killed =
            reliability::RunInterruptible(dir.path(), statements / "log", killAfter, {"--check"}, {inTemporary});
        // Shows that the tool was really cut off. Were it to finish before the chosen statement,
        // the rest of the test would prove nothing.
        ASSERT_EQ(killed.signal, SIGKILL) << killed.errors;
        EXPECT_EQ(ButLogAndLock(FolderBytes(dir.path())), ButLogAndLock(before));
        const std::set<std::string> left = ScratchFolders(temporary.path());
        // Has to be an ASSERT: the next line dereferences the first element, which an empty set
        // does not have.
        ASSERT_EQ(left.size(), 1u);
        const fs::path leftFolder = temporary / *left.begin();
        // Recorded right after the kill and compared at the end, once a further rehearsal and a
        // real run have had the chance to touch the folder.
        const std::map<std::string, std::string> leftFiles = FolderBytes(leftFolder);

        // Asked before the real run below adds its own record. The unfinished rehearsal must be
        // named, and must not pass for a run.
        const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
        EXPECT_NE(status.output.find("last rehearsal (dbupgrade --check) "), std::string::npos) << status.output;
        EXPECT_NE(status.output.find(", did not finish; nothing of the client's was changed\n"), std::string::npos);
        EXPECT_NE(status.output.find("dbupgrade.log: no run recorded yet\n"), std::string::npos) << status.output;

        // The same TMPDIR as the killed rehearsal had, so the leftover folder lies exactly where
        // this rehearsal makes its own.
        const testing_db::ToolRun again = testing_db::RunTool(dir.path(), {"--check"}, {.environment = {inTemporary}});
        EXPECT_EQ(again.exitStatus, 0) << again.errors;
        EXPECT_EQ(ButLogAndLock(FolderBytes(dir.path())), ButLogAndLock(before));
        const testing_db::ToolRun run = testing_db::RunTool(dir.path(), {}, {.environment = {inTemporary}});
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // The same set as before means two things: the second rehearsal removed the folder it
        // made, and the real run made none.
        EXPECT_EQ(ScratchFolders(temporary.path()), left);
        EXPECT_EQ(FolderBytes(leftFolder), leftFiles);
    }
}

TEST(RehearsalTest, StatusNamesTheLastRehearsalApartFromTheLastRun) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun rehearsal = testing_db::RunTool(dir.path(), {"--check"});
    ASSERT_EQ(rehearsal.exitStatus, 0) << rehearsal.errors;
    // Has to come before the real run on the next lines, as the check for "no run recorded yet"
    // reads this output.
    const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
    EXPECT_EQ(status.exitStatus, 13);
    // The real run on the same pair supplies the expected words: the rehearsal recorded earlier
    // must have foretold this very line.
    const std::string verdict = testing_db::LastLine(testing_db::RunTool(dir.path(), {"--no-wait"}).errors);
    ASSERT_NE(verdict.find("Upgrade complete"), std::string::npos) << verdict;
    const std::string line = "dbupgrade.log: last rehearsal (dbupgrade --check) ";
    const size_t at = status.output.find(line);
    ASSERT_NE(at, std::string::npos) << status.output;
    // 19 is the length of a time such as "2026-12-18 19:50:00", which differs from run to run and
    // is skipped. The remainder is compared to the end of the output, so the rehearsal's line has
    // to be the last one.
    EXPECT_EQ(status.output.substr(at + line.size() + 19), ", exit status 0: " + verdict + "\n");
    EXPECT_NE(status.output.find("dbupgrade.log: no run recorded yet\n"), std::string::npos) << status.output;

    // Asked after the real run, so that the record holds a rehearsal and a run side by side, each
    // with its own status.
    const testing_db::ToolRun json = testing_db::RunTool(dir.path(), {"--status", "--json"});
    const std::optional<testing_db::JsonValue> parsed = testing_db::ParseJson(json.output);
    ASSERT_TRUE(parsed) << json.output;
    const testing_db::JsonValue& record = *parsed;
    const testing_db::JsonValue& last = record["lastRehearsal"];
    ASSERT_EQ(last.kind, testing_db::JsonValue::Kind::Object) << json.output;
    EXPECT_TRUE(last["finished"].boolean);
    EXPECT_EQ(last["exitStatus"].Integer(), 0);
    EXPECT_EQ(last["summary"].text, verdict);
    EXPECT_EQ(record["lastRun"]["exitStatus"].Integer(), 0);
}

// Which records of the run log are rehearsals: those whose header's command
// line holds --check as an argument of its own.
TEST(RehearsalTest, StatusTellsRehearsalsFromRunsInTheLog) {
    // A run log written by hand and the lines --status has to make of it. The line on the last run
    // may stand anywhere in the output; the one on the last rehearsal has to end it.
    struct Case {
        const char* name;
        const char* log;
        const char* lastRun;
        const char* lastRehearsal;  // the line, or none
    };
    // The second log has no closing record, so its rehearsal "did not finish"; its quoted folder
    // with a space must not hide the --check after it. In the third, status 7 is worded as a
    // refusal and the later run does not displace the rehearsal. In the last, --checked and
    // --check-in do not count as --check.
    const Case cases[] = {
        {"a run, then a rehearsal",
         "\x1e[2026-12-18 19:40:00] dbupgrade 1.0.0 started: dbupgrade\n"
         "\x1e[2026-12-18 19:40:05] dbupgrade ended with exit status 0: Upgrade complete.\n"
         "\x1e[2026-12-18 19:50:00] dbupgrade 1.0.0 started: C:\\tools\\dbupgrade.exe --no-wait --check\n"
         "\x1e[2026-12-18 19:50:05] dbupgrade ended with exit status 12: rehearsal on a copy: Upgrade finished but "
         "incomplete.\n",
         "dbupgrade.log: last run 2026-12-18 19:40:00, exit status 0\n",
         "dbupgrade.log: last rehearsal (dbupgrade --check) 2026-12-18 19:50:00, exit status 12: Upgrade finished but "
         "incomplete.\n"},
        {"a rehearsal cut off in a folder of its own",
         "\x1e[2026-12-18 19:50:00] dbupgrade 1.0.0 started: dbupgrade --check-in \"D:\\my room\" --check\n"
         "Upgrading",
         "dbupgrade.log: no run recorded yet\n",
         "dbupgrade.log: last rehearsal (dbupgrade --check) 2026-12-18 19:50:00, did not finish; nothing of the "
         "client's was changed\n"},
        {"a rehearsal refused, then a run",
         "\x1e[2026-12-18 19:50:00] dbupgrade 1.0.0 started: dbupgrade --check\n"
         "\x1e[2026-12-18 19:50:01] dbupgrade ended with exit status 7: rehearsal on a copy\n"
         "\x1e[2026-12-18 20:00:00] dbupgrade 1.0.0 started: dbupgrade\n"
         "\x1e[2026-12-18 20:00:05] dbupgrade ended with exit status 11\n",
         "dbupgrade.log: last run 2026-12-18 20:00:00, exit status 11\n",
         "dbupgrade.log: last rehearsal (dbupgrade --check) 2026-12-18 19:50:00, refused with exit status 7\n"},
        {"arguments that only look like it",
         "\x1e[2026-12-18 19:50:00] dbupgrade 1.0.0 started: dbupgrade --checked --check-in\n"
         "\x1e[2026-12-18 19:50:01] dbupgrade ended with exit status 4\n",
         "dbupgrade.log: last run 2026-12-18 19:50:00, exit status 4\n", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ScratchDirectory dir;
        testing_db::BuildSampleDatabases(dir.path());
        // Binary mode writes the line ends and separator bytes as they stand. The stream is a
        // temporary, closed at the end of this statement, so the log is complete before the tool
        // reads it.
        std::ofstream(dir / "dbupgrade.log", std::ios::binary) << test.log;
        const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
        EXPECT_NE(status.output.find(test.lastRun), std::string::npos) << status.output;
        const size_t rehearsal = status.output.find("last rehearsal");
        if (test.lastRehearsal == nullptr) {
            EXPECT_EQ(rehearsal, std::string::npos) << status.output;
        } else {
            EXPECT_TRUE(status.output.ends_with(test.lastRehearsal)) << status.output;
        }
    }
}

// The folder --check-in names: a real directory of the runner's, in which
// the scratch folder comes and goes; anything else is refused before a copy.
TEST(RehearsalTest, CheckInTakesOnlyAFolderOfTheRunners) {
    const ScratchDirectory dir, places;
    testing_db::BuildSampleDatabases(dir.path());
    fs::create_directory(places / "own");
    // The link leads to the folder that is accepted under its own name, so a refusal can be due to
    // nothing but the link.
    fs::create_directory_symlink(places / "own", places / "link");
    std::ofstream(places / "file") << "x";
    const testing_db::UserScratchDirectory others;
    struct Case {
        const char* name;
        fs::path folder;
        int status;
    };
    const Case cases[] = {
        {"own folder", places / "own", 0},
        {"link to a folder", places / "link", 4},
        {"file", places / "file", 4},
        {"missing", places / "missing", 4},
        {"another user's folder", others.path(), 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The folder is the argument right after --check-in; --check still has to be given, and
        // here it comes last.
        const testing_db::ToolRun rehearsal = testing_db::RunTool(dir.path(), {"--check-in", test.folder.string(), "--check"});
        EXPECT_EQ(rehearsal.exitStatus, test.status) << rehearsal.errors;
        if (test.status != 0) {
            // The four refusals share one wording, and it has to open standard error, so nothing
            // was reported before it.
            EXPECT_EQ(rehearsal.errors.rfind("dbupgrade: the folder \"" + test.folder.string() +
                                                 "\" after --check-in is not a folder of yours",
                                             0),
                      0u)
                << rehearsal.errors;
        }
    }
    // The accepted rehearsal cleared its scratch folder away, and the refused one through the link
    // left nothing behind it either.
    EXPECT_TRUE(reliability::EntryNames(places / "own").empty());
}

TEST(RehearsalTest, TooLittleRoomInTheTemporaryFolderIsSaidWithWhatItNeeds) {
    // The test needs to mount a small tmpfs. Where that is not possible it is skipped with the
    // reason, not failed.
    if (const std::optional<std::string> refused = reliability::Volume::Refused()) GTEST_SKIP() << *refused;
    struct Case {
        const char* name;
        uintmax_t bytes;
        const char* line;
    };
    // The sizes are 65536 and 524288 bytes. The first cannot take even the copy of the databases;
    // the second takes the copy but not what the upgrade steps add to it, and the message has to
    // tell the two apart.
    const Case cases[] = {
        {"no room for the copy", 64 << 10, "Too little room for the rehearsal in {}: its copy of the databases needs"},
        {"no room for the steps", 512 << 10, "Too little room for the rehearsal in {}: beyond its copy, the steps"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ScratchDirectory dir, temporary;
        testing_db::BuildSampleDatabases(dir.path());
        // Declared after `temporary`, so it is unmounted before that folder's own destructor runs.
        const reliability::Volume volume(temporary.path(), test.bytes);
        const testing_db::ToolRun rehearsal =
            testing_db::RunTool(dir.path(), {"--check"}, {.environment = {"TMPDIR=" + temporary.path().string()}});
        EXPECT_EQ(rehearsal.exitStatus, 8) << rehearsal.errors;
        std::string line = test.line;
        // Puts the folder's path in place of the two characters "{}". Each line in the table needs
        // them, since replace throws when find has found nothing.
        line.replace(line.find("{}"), 2, temporary.path().string());
        EXPECT_EQ(rehearsal.errors.rfind(line, 0), 0u) << rehearsal.errors;
        // Looked at while the volume is still mounted; afterwards the folder beneath it would
        // show, empty in either case.
        EXPECT_TRUE(ScratchFolders(temporary.path()).empty());
    }
}

// The hook that keeps the copy is the tests' build's alone.
TEST(RehearsalTest, ShippedProgramKeepsNoCopy) {
    const ScratchDirectory dir, kept;
    testing_db::BuildSampleDatabases(dir.path());
    // The variable is set just as in the first test, but the shipped program is run, and it has to
    // pass over it.
    const testing_db::ToolRun rehearsal = testing_db::RunTool(
        dir.path(), {"--check"},
        {.environment = {"DBUPGRADE_KEEP_REHEARSAL_COPY=" + kept.path().string()}, .shippedProgram = true});
    EXPECT_EQ(rehearsal.exitStatus, 0) << rehearsal.errors;
    EXPECT_TRUE(reliability::EntryNames(kept.path()).empty());
}

TEST(RehearsalTest, ReportIsInTheUsersLanguage) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun rehearsal =
        testing_db::RunTool(dir.path(), {"--check"}, {.environment = {"LANG=zh_CN.UTF-8"}});
    ASSERT_EQ(rehearsal.exitStatus, 0) << rehearsal.errors;
    // The literal is converted to GBK before it is compared: the report comes out in that encoding
    // although LANG names UTF-8.
    EXPECT_EQ(testing_db::LastLine(rehearsal.errors),
              testing_db::Gbk("演练完成；客户端的文件均未改动：正式运行将以退出状态 0 结束。"));
}

}  // namespace
