// dbupgrade.log on real runs: a header line, exactly the bytes the run
// printed, flushed as printed so that a killed run leaves them, and a closing
// line with the exit status and the verdict's words; runs append in order. A
// log that cannot be written goes to the temporary folder, said in one line
// on standard error, and changes nothing else: the console bytes, the
// statements sent and the databases stay as they are.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/json.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

const std::regex kHeader(R"(\x1e\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] dbupgrade )" DBUPGRADE_HEADER_PROGRAM
                         R"( started: (.*)\n)");
// The log's own line naming the library loaded, with its path.
const std::regex kLibraryLoaded(R"(library loaded: (.*) \((\d\d)-bit\)\n)");
const std::regex kClosing(R"(\x1e\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] dbupgrade ended with exit status (\d+)(?:: (.*))?\n)");

// One run's record: the command line of its header, the library its log
// names as loaded with that file's bits, what it printed and the exit status
// of its closing line (-1 when it has none), with the verdict's words after
// it.
struct Record {
    std::string commandLine;
    std::string library;
    std::string libraryBits;
    std::string printed;
    int exitStatus = -1;
    std::string summary;
};

// The log's records, each beginning at a header line. The closing line is
// on a line of its own: a line end that the run did not print comes before it.
std::vector<Record> ReadRecords(const fs::path& dir) {
    const std::string log = reliability::ReadBytes(dir / "dbupgrade.log");
    std::vector<Record> records;
    size_t lineStart = 0;
    while (lineStart < log.size()) {
        const size_t lineEnd = log.find('\n', lineStart);
        const size_t next = lineEnd == std::string::npos ? log.size() : lineEnd + 1;
        const std::string line = log.substr(lineStart, next - lineStart);
        std::smatch match;
        if (std::regex_match(line, match, kHeader)) {
            records.push_back({match[1], "", "", "", -1, ""});
        } else if (records.empty()) {
            ADD_FAILURE() << "log does not begin with a header: " << line;
            return records;
        } else if (records.back().exitStatus == -1 && std::regex_match(line, match, kClosing)) {
            records.back().exitStatus = std::stoi(match[1]);
            records.back().summary = match[2];
        } else if (records.back().exitStatus == -1 && std::regex_match(line, match, kLibraryLoaded)) {
            records.back().library = match[1];
            records.back().libraryBits = match[2];
        } else {
            EXPECT_EQ(records.back().exitStatus, -1) << "printed after the closing line: " << line;
            records.back().printed += line;
        }
        lineStart = next;
    }
    return records;
}

std::string Tool(const ScratchDirectory& dir) { return (dir / "dbupgrade").string(); }

TEST(RunLogTest, EveryRunIsAppendedWithWhatItPrintedAndItsExitStatus) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun first = testing_db::RunTool(dir.path(), {" 150", "160", "7 "});
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const testing_db::ToolRun second = testing_db::RunTool(dir.path());
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    // Nothing on standard error but each run's verdict, after what it printed
    // (and the first run's line on the numbers it ignores, and its backup
    // line).
    const std::string ignored =
        "dbupgrade: a run takes one start version or none; with more it ignores them all and starts from the "
        "stored version.\n";
    ASSERT_EQ(first.errors.rfind(ignored, 0), 0u) << first.errors;
    ASSERT_EQ(testing_db::WithoutBackupLine(first.errors.substr(ignored.size())),
              std::string(reliability::kSampleProgress) + reliability::kSampleVerdict);
    const std::string upgraded =
        "Upgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44. No statement was refused.";
    ASSERT_EQ(testing_db::WithoutBackupLine(second.errors), "\n" + upgraded + "\n");

    const std::vector<Record> records = ReadRecords(dir.path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].commandLine, Tool(dir) + " \" 150\" 160 \"7 \"");
    // The library the run bound, by its full path, a line of the log alone.
    EXPECT_EQ(records[0].library, fs::canonical(dir / "libvemradb.so").string());
    EXPECT_EQ(records[0].libraryBits, std::to_string(sizeof(void*) * 8));
    EXPECT_EQ(testing_db::WithoutBackupLine(records[0].printed),
              ignored + reliability::AsTheLogHoldsIt(first.output, first.errors.substr(ignored.size())));
    EXPECT_EQ(records[0].exitStatus, 0);
    const std::string firstVerdict = reliability::kSampleVerdict;
    EXPECT_EQ(records[0].summary, firstVerdict.substr(1, firstVerdict.size() - 2));
    EXPECT_EQ(records[1].commandLine, Tool(dir));
    EXPECT_EQ(testing_db::WithoutBackupLine(records[1].printed),
              second.output + testing_db::WithoutBackupLine(second.errors));
    EXPECT_EQ(records[1].exitStatus, 0);
    EXPECT_EQ(records[1].summary, upgraded);
    // The samples' run ends in the middle of a line.
    EXPECT_NE(first.output.back(), '\n');
}

// Both streams to one file, as "dbupgrade > out.txt 2>&1" has them: a line
// on standard error as each chain starts and ends, each on a line of its
// own and in order with standard output, the file the same as the run's
// record in the log.
TEST(RunLogTest, ARunToAFileGetsALineAtEachChainsStartAndEndInOrder) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const fs::path tool = testing_db::InstallTool(dir.path());
    const testing_db::ToolRun run =
        testing_db::RunProgram("/bin/sh", dir.path(), {"-c", "'" + tool.string() + "' > out.txt 2>&1"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string joined = testing_db::WithoutBackupLine(reliability::ReadBytes(dir / "out.txt"));

    const std::string working = testing_db::Gbk("软件正在操作,请勿关闭!\n");
    const std::vector<std::string> inOrder = {
        working + "Upgrading vemradb.dat: 169 steps from step 31.\n",
        "\nvemradb.dat: 169 of 169 steps sent.\nExecute Finished!\nUpgrading VarUruzuvozi.dat: 44 steps from step 0.\n",
        "]\nVarUruzuvozi.dat: 44 of 44 steps sent.\n" + std::string(reliability::kSampleVerdict),
    };
    size_t at = 0;
    for (const std::string& part : inOrder) {
        const size_t found = joined.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << joined;
        at = found + part.size();
    }
    EXPECT_EQ(at, joined.size()) << joined;
    const std::vector<Record> records = ReadRecords(dir.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(testing_db::WithoutBackupLine(records[0].printed), joined);

    // Apart, standard error holds the same lines and standard output its bytes.
    ScratchDirectory apart;
    testing_db::BuildSampleDatabases(apart.path());
    const testing_db::ToolRun separate = testing_db::RunTool(apart.path());
    ASSERT_EQ(separate.exitStatus, 0);
    EXPECT_EQ(testing_db::WithoutBackupLine(separate.errors),
              std::string(reliability::kSampleProgress) + reliability::kSampleVerdict);
    EXPECT_EQ(reliability::AsTheLogHoldsIt(separate.output, separate.errors), joined);
}

// The progress lines in the log never begin with the mark of its own lines:
// --status takes a run cut off in its chains, after them, for a run that did
// not finish, and a finished run's closing line for its end.
TEST(RunLogTest, StatusTakesNoProgressLineForARecord) {
    ScratchDirectory reference;
    testing_db::BuildSampleDatabases(reference.path());
    ASSERT_EQ(reliability::RunInterruptible(reference.path(), reference / "statements.log", 0).exitStatus, 0);
    long executes = 0;
    for (const auto& statement : reliability::ReadStatementLog(reference / "statements.log")) {
        if (!statement.query) ++executes;
    }

    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    // Killed in the arbitrage chain's last statements.
    ASSERT_EQ(reliability::RunInterruptible(dir.path(), dir / "statements.log", executes - 2).signal, SIGKILL);
    const std::string log = reliability::ReadBytes(dir / "dbupgrade.log");
    ASSERT_NE(log.find("\nUpgrading VarUruzuvozi.dat: 44 steps from step 0.\n"), std::string::npos) << log;
    const std::vector<Record> killed = ReadRecords(dir.path());
    ASSERT_EQ(killed.size(), 1u);
    const testing_db::ToolRun cutOff = testing_db::RunTool(dir.path(), {"--status"});
    EXPECT_NE(cutOff.output.find(", did not finish: run dbupgrade again to continue\n"), std::string::npos)
        << cutOff.output;

    ASSERT_EQ(testing_db::RunTool(dir.path()).exitStatus, 0);
    const std::string after = reliability::ReadBytes(dir / "dbupgrade.log");
    size_t marked = 0;
    for (size_t at = 0; at < after.size(); at = after.find('\n', at) + 1) {
        if (after[at] == '\x1e') ++marked;
        if (after.find('\n', at) == std::string::npos) break;
    }
    // The killed run's header, the next run's header and its closing line.
    EXPECT_EQ(marked, 3u) << after;
    const testing_db::ToolRun finished = testing_db::RunTool(dir.path(), {"--status"});
    EXPECT_NE(finished.output.find("dbupgrade.log: last run "), std::string::npos) << finished.output;
    EXPECT_NE(finished.output.find(", exit status 0\n"), std::string::npos) << finished.output;
}

TEST(RunLogTest, RunWithoutTheLibraryIsRecordedWithItsError) {
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun run = testing_db::RunTool(dir.path(), {}, {.libraryBeside = false});
    ASSERT_EQ(run.exitStatus, 2);
    ASSERT_NE(run.errors, "");
    const std::vector<Record> records = ReadRecords(dir.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].printed, run.output + run.errors);
    EXPECT_EQ(records[0].exitStatus, 2);
}

// Killed right after the Execute that follows the commit of the step with
// the run's first failed statement (its report is printed once the step is
// committed): the log holds everything up to that report, which ends in the
// middle of a line, and no closing line. The next run's record begins on a
// line of its own.
TEST(RunLogTest, KilledRunLeavesWhatItHadPrinted) {
    ScratchDirectory reference;
    testing_db::BuildSampleDatabases(reference.path());
    const testing_db::ToolRun whole = reliability::RunInterruptible(reference.path(), reference / "statements.log", 0);
    ASSERT_EQ(whole.exitStatus, 0);
    long executes = 0;
    std::string firstFailed;
    for (const auto& statement : reliability::ReadStatementLog(reference / "statements.log")) {
        if (statement.query) continue;
        ++executes;
        if (firstFailed.empty() && statement.result != 0) firstFailed = statement.text;
        if (!firstFailed.empty() && statement.file == "vemradb.dat" && statement.text == "Commit Transaction;") break;
    }
    ASSERT_NE(firstFailed, "");
    const size_t report = whole.output.find("[" + firstFailed + "]");
    ASSERT_NE(report, std::string::npos);
    const std::string printedBeforeTheKill = whole.output.substr(0, report + firstFailed.size() + 2);
    ASSERT_NE(printedBeforeTheKill.back(), '\n');

    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const testing_db::ToolRun killed = reliability::RunInterruptible(dir.path(), dir / "statements.log", executes + 1);
    ASSERT_EQ(killed.signal, SIGKILL);
    std::vector<Record> records = ReadRecords(dir.path());
    ASSERT_EQ(records.size(), 1u);
    const std::string recordedBeforeTheKill = reliability::AsTheLogHoldsIt(printedBeforeTheKill, killed.errors);
    EXPECT_EQ(testing_db::WithoutBackupLine(records[0].printed), recordedBeforeTheKill);
    EXPECT_EQ(records[0].exitStatus, -1);

    const testing_db::ToolRun again = testing_db::RunTool(dir.path());
    ASSERT_EQ(again.exitStatus, 0);
    records = ReadRecords(dir.path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(testing_db::WithoutBackupLine(records[0].printed), recordedBeforeTheKill + "\n");
    EXPECT_EQ(testing_db::WithoutBackupLine(records[1].printed), reliability::AsTheLogHoldsIt(again.output, again.errors));
    EXPECT_EQ(records[1].exitStatus, 0);
}

// A log that is a directory cannot be opened; one that is the full device
// takes no byte. The run writes its record to the shared log in the
// temporary folder, whose header names the directory, and says so; when
// that cannot be written either, the run goes on without a log. Either way
// the run is the same as with a log, statement for statement, and its
// result record is in the temporary folder under this directory's name.
// --status shows the shared log's record for that directory alone.
TEST(RunLogTest, LogThatCannotBeWrittenGoesToTheTemporaryFolderAndChangesNothingElse) {
    ScratchDirectory reference;
    testing_db::BuildSampleDatabases(reference.path());
    const ScratchDirectory temporary;
    const std::vector<std::string> environment = {"TMPDIR=" + temporary.path().string()};
    const testing_db::ToolRun logged =
        reliability::RunInterruptible(reference.path(), reference / "statements.log", 0, {}, environment);
    ASSERT_EQ(logged.exitStatus, 0);
    std::vector<std::string> sent;
    for (const auto& statement : reliability::ReadStatementLog(reference / "statements.log")) sent.push_back(statement.text);

    const auto directory = [](const fs::path& log) { fs::create_directory(log); };
    const auto link = [](const fs::path& log) { fs::create_symlink("/dev/full", log); };
    const fs::path shared = temporary / ("dbupgrade-" + std::to_string(geteuid()) + ".log");
    const struct {
        const char* name;
        void (*block)(const fs::path& log);
        void (*blockShared)(const fs::path& log);
        std::string said;
    } cases[] = {
        {"directory", directory, nullptr,
         "dbupgrade: cannot write the run log dbupgrade.log (Is a directory); it goes to " + shared.string() + "\n"},
        {"link", link, nullptr,
         "dbupgrade: cannot write the run log dbupgrade.log (it is a link); it goes to " + shared.string() + "\n"},
        {"neither", directory, directory,
         "dbupgrade: cannot write the run log dbupgrade.log (Is a directory) nor " + shared.string() +
             " (Is a directory); the run goes on without it\n"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        testing_db::BuildSampleDatabases(dir.path());
        c.block(dir / "dbupgrade.log");
        fs::remove_all(shared);
        if (c.blockShared != nullptr) c.blockShared(shared);
        const ScratchDirectory logs;
        const testing_db::ToolRun run =
            reliability::RunInterruptible(dir.path(), logs / "statements.log", 0, {}, environment);
        EXPECT_EQ(run.exitStatus, 0) << c.name;
        EXPECT_EQ(run.output, logged.output) << c.name;
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), c.said + reliability::kSampleProgress + reliability::kSampleVerdict)
            << c.name;
        std::vector<std::string> runSent;
        for (const auto& statement : reliability::ReadStatementLog(logs / "statements.log")) {
            runSent.push_back(statement.text);
        }
        EXPECT_EQ(runSent, sent) << c.name;
        EXPECT_EQ(reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1), 201) << c.name;
        EXPECT_EQ(reliability::QueryInteger(dir / "VarUruzuvozi.dat", "select ver from verInfo where idx=0;", -1), 44)
            << c.name;
        // The result record goes beside the shared log, under a name of
        // this user and this directory.
        EXPECT_FALSE(fs::exists(dir / "dbupgrade-result.json")) << c.name;
        static const std::regex recordName("dbupgrade-result-[0-9a-f]{16}-" + std::to_string(geteuid()) + "\\.json");
        int records = 0;
        for (const auto& entry : fs::directory_iterator(temporary.path())) {
            if (!std::regex_match(entry.path().filename().string(), recordName)) continue;
            const std::optional<testing_db::JsonValue> result = testing_db::ParseJson(reliability::ReadBytes(entry));
            ASSERT_TRUE(result) << entry.path();
            if ((*result)["directory"].text != fs::canonical(dir.path()).string()) continue;
            ++records;
            EXPECT_EQ((*result)["command"].text, "upgrade") << c.name;
            EXPECT_EQ((*result)["exitStatus"].Integer(), 0) << c.name;
        }
        EXPECT_EQ(records, 1) << c.name;
        if (c.blockShared != nullptr) continue;

        const std::string log = reliability::ReadBytes(shared);
        const std::regex record(R"(\x1e\[[-0-9 :]{19}\] dbupgrade )" DBUPGRADE_HEADER_PROGRAM " started in " +
                                fs::canonical(dir.path()).string() + R"(: \S*dbupgrade\n([^]*))" +
                                R"(\x1e\[[-0-9 :]{19}\] dbupgrade ended with exit status 0: Upgrade complete: .*\n)");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(log, match, record)) << c.name << ": " << log;
        // The line that names the shared log is the first the run prints.
        EXPECT_EQ(testing_db::WithoutBackupLine(reliability::WithoutLibraryLine(match[1])),
                  c.said + reliability::AsTheLogHoldsIt(run.output, run.errors.substr(c.said.size())))
            << c.name;
        const testing_db::ToolRun status =
            reliability::RunInterruptible(dir.path(), logs / "status.log", 0, {"--status"}, environment);
        EXPECT_TRUE(status.output.ends_with(shared.string() +
                                            " (the run could not write dbupgrade.log here): last run " +
                                            log.substr(2, 19) + ", exit status 0\n"))
            << c.name << ": " << status.output;
        // Another directory's record there is not the reference's last run.
        const testing_db::ToolRun referenceStatus =
            reliability::RunInterruptible(reference.path(), logs / "status.log", 0, {"--status"}, environment);
        EXPECT_NE(referenceStatus.output.find("\ndbupgrade.log: last run "), std::string::npos)
            << c.name << ": " << referenceStatus.output;
    }
}

// The shared log's header carries the key of the run's folder, which tells
// apart two folders whose names show alike ("??" for Chinese names under a
// Western code page): a keyed record counts for the folder of its key
// whatever name it shows, and a record of an older build, without a key,
// for the folder it names.
TEST(RunLogTest, SharedLogRecordsCountForTheFolderOfTheirKey) {
    const ScratchDirectory temporary;
    const testing_db::ToolOptions options{.environment = {"TMPDIR=" + temporary.path().string()}};
    const fs::path shared = temporary / ("dbupgrade-" + std::to_string(geteuid()) + ".log");
    // Neither folder has a log of its own that could be read: a record of
    // the shared log that counts is the last run.
    ScratchDirectory other;
    ScratchDirectory ran;
    testing_db::BuildSampleDatabases(other.path());
    testing_db::BuildSampleDatabases(ran.path());
    fs::create_directory(ran / "dbupgrade.log");
    // A Chinese user is told in Chinese where the log goes.
    testing_db::ToolOptions chinese = options;
    chinese.environment.push_back("LANG=zh_CN.UTF-8");
    const testing_db::ToolRun sharedRun = testing_db::RunTool(ran.path(), {}, chinese);
    ASSERT_EQ(sharedRun.exitStatus, 0);
    const std::string said = testing_db::Gbk("dbupgrade: 无法写入运行日志 dbupgrade.log（Is a directory）；日志改写到 ");
    EXPECT_TRUE(sharedRun.errors.starts_with(said + shared.string() + "\n")) << testing_db::Utf8(sharedRun.errors);
    const std::string record = reliability::ReadBytes(shared);
    const std::string otherName = " started in " + fs::canonical(other.path()).string() + ": ";
    const std::string ranName = " started in " + fs::canonical(ran.path()).string() + ": ";
    ASSERT_NE(record.find(ranName), std::string::npos) << record;
    const std::regex key(", folder [0-9a-f]{16}\\)");
    ASSERT_TRUE(std::regex_search(record, key)) << record;
    std::string namedAsTheOther = record;
    namedAsTheOther.replace(namedAsTheOther.find(ranName), ranName.size(), otherName);

    const struct {
        const char* name;
        std::string record;
        bool countsWhereItRan;
        bool countsInTheOther;
    } cases[] = {
        {"keyed", record, true, false},
        {"keyed, showing the other folder's name", namedAsTheOther, true, false},
        {"older build's, this folder's name", std::regex_replace(record, key, ")"), true, false},
        {"older build's, the other folder's name", std::regex_replace(namedAsTheOther, key, ")"), false, true},
    };
    for (const auto& c : cases) {
        std::ofstream(shared, std::ios::binary | std::ios::trunc) << c.record;
        for (const auto& [dir, counts] : {std::pair{ran.path(), c.countsWhereItRan},
                                          std::pair{other.path(), c.countsInTheOther}}) {
            const testing_db::ToolRun status = testing_db::RunTool(dir, {"--status"}, options);
            const std::string sharedRecord =
                shared.string() + " (the run could not write dbupgrade.log here): last run ";
            const bool shownShared = status.output.find("\n" + sharedRecord) != std::string::npos;
            EXPECT_EQ(shownShared, counts) << c.name << ", --status in " << dir << ": " << status.output;
        }
    }
}

}  // namespace
