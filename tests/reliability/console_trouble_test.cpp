// The console cannot change a run: a reader of standard output that goes
// away after one byte (dbupgrade | head -c 1) and standard input, output or
// error closed at the start each leave the upgrade a plain run makes, with
// the run log whole; and stored text with control characters shows them as
// \xNN on standard output, standard error and in the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::Gbk;
using testing_db::ScratchDirectory;

// What is done to the run's standard streams before it starts.
enum class Trouble { OutputReadOnce, InputClosed, OutputClosed, ErrorClosed };

struct TroubledRun {
    int exitStatus = -1;
    int signal = 0;
    std::string output;  // what reached standard output: one byte at most when it is read once
    std::string errors;
};

// Runs the tool installed in `directory` there with `trouble`; what it
// writes to the streams left open is kept in files of `captures`.
TroubledRun RunTroubled(const fs::path& directory, const fs::path& captures, Trouble trouble) {
    const fs::path tool = testing_db::InstallTool(directory);
    const fs::path outputFile = captures / "output";
    const fs::path errorFile = captures / "errors";
    int reader[2];
    if (pipe(reader) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // As a shell starts a pipeline: the signal at its default.
        signal(SIGPIPE, SIG_DFL);
        const int input = open("/dev/null", O_RDONLY);
        const int output = trouble == Trouble::OutputReadOnce ? reader[1]
                                                               : open(outputFile.c_str(), O_WRONLY | O_CREAT, 0600);
        const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        for (const int opened : {input, output, errors, reader[0], reader[1]}) {
            if (opened > STDERR_FILENO) close(opened);
        }
        if (trouble == Trouble::InputClosed) close(STDIN_FILENO);
        if (trouble == Trouble::OutputClosed) close(STDOUT_FILENO);
        if (trouble == Trouble::ErrorClosed) close(STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(reader[1]);
    TroubledRun run;
    if (trouble == Trouble::OutputReadOnce) {
        char byte = 0;
        if (read(reader[0], &byte, 1) == 1) run.output.assign(1, byte);
    }
    close(reader[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (trouble != Trouble::OutputReadOnce && fs::exists(outputFile)) run.output = reliability::ReadBytes(outputFile);
    if (fs::exists(errorFile)) run.errors = reliability::ReadBytes(errorFile);
    return run;
}

// The run log of `directory` after its header line, each time stamp as
// "[T]", without the backup line: what two runs on the same pair share.
std::string LogAfterHeader(const fs::path& directory) {
    const std::string log = reliability::ReadBytes(directory / "dbupgrade.log");
    const size_t headerEnd = log.find('\n');
    if (headerEnd == std::string::npos) return log;
    static const std::regex kStamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\])");
    return testing_db::WithoutBackupLine(
        reliability::WithoutLibraryLine(std::regex_replace(log.substr(headerEnd + 1), kStamp, "[T]")));
}

TEST(ConsoleTroubleTest, AConsoleInTroubleLeavesTheUpgradeOfAPlainRun) {
    ScratchDirectory plain;
    testing_db::BuildSampleDatabases(plain.path());
    const testing_db::ToolRun reference = testing_db::RunTool(plain.path());
    ASSERT_EQ(reference.exitStatus, 0) << reference.errors;
    const reliability::Outcome upgraded = reliability::DumpOutcome(plain.path());
    const std::string referenceLog = LogAfterHeader(plain.path());

    struct Case {
        const char* name;
        Trouble trouble;
        std::string output;  // what reaches standard output
        bool errorsShown;
        bool writesLost;  // the log's closing line counts lost writes
    };
    const Case cases[] = {
        {"output read once", Trouble::OutputReadOnce, "d", true, true},
        {"input closed", Trouble::InputClosed, reference.output, true, false},
        {"output closed", Trouble::OutputClosed, "", true, false},
        {"error closed", Trouble::ErrorClosed, reference.output, false, false},
    };
    static const std::regex kLost(R"(; (\d+) writes? to the console (?:were|was) lost)");
    for (const Case& c : cases) {
        ScratchDirectory dir;
        ScratchDirectory captures;
        testing_db::BuildSampleDatabases(dir.path());
        const TroubledRun run = RunTroubled(dir.path(), captures.path(), c.trouble);
        EXPECT_EQ(run.signal, 0) << c.name;
        EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.errors;
        EXPECT_EQ(reliability::QueryInteger(dir / "vemradb.dat", "select dbversion from verinfo;", -1), 201)
            << c.name;
        EXPECT_EQ(reliability::QueryInteger(dir / "VarUruzuvozi.dat", "select ver from verInfo where idx=0;", -1), 44)
            << c.name;
        const auto differences = reliability::CompareOutcomes(upgraded, reliability::DumpOutcome(dir.path()));
        EXPECT_TRUE(differences.empty()) << c.name << ": " << reliability::Describe(differences);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors),
                  c.errorsShown ? testing_db::WithoutBackupLine(reference.errors) : "")
            << c.name;

        std::string log = LogAfterHeader(dir.path());
        std::smatch lost;
        const bool counted = std::regex_search(log, lost, kLost);
        EXPECT_EQ(counted, c.writesLost) << c.name << "\n" << log;
        if (counted) {
            EXPECT_GE(std::stoi(lost[1]), 1) << c.name;
            log = lost.prefix().str() + lost.suffix().str();
        }
        // Every byte printed, once, whatever reached the console.
        EXPECT_EQ(log, referenceLog) << c.name;
    }
}

// The sample main database's product version, which the version line and
// --status show as it is.
constexpr char kSampleProductVersion[] = "期货套利客户端 3.0.2";

TEST(ConsoleTroubleTest, StoredControlCharactersAreShownAsHex) {
    ScratchDirectory plain;
    testing_db::BuildSampleDatabases(plain.path());
    const testing_db::ToolRun reference = testing_db::RunTool(plain.path());
    ASSERT_EQ(reference.exitStatus, 0) << reference.errors;
    const std::string versionLine = "dbversion: 30, product version: " + Gbk(kSampleProductVersion);
    ASSERT_EQ(reference.output.rfind(versionLine, 0), 0u) << reference.output;
    const std::string afterVersion = reference.output.substr(versionLine.size());

    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"clipboard", "\x1B]52;c;ZWNobyBoaQ==\x07", "\\x1B]52;c;ZWNobyBoaQ==\\x07"},
        {"clear screen", "3.0.2\x1B[2J", "3.0.2\\x1B[2J"},
        {"carriage return", "3.0.2\rUpgrade complete", "3.0.2\\x0DUpgrade complete"},
        {"forged closing line", "3.0.2\n[2027-01-01 00:00:00] dbupgrade ended with exit status 0",
         "3.0.2\\x0A[2027-01-01 00:00:00] dbupgrade ended with exit status 0"},
        {"delete", "3.0\x7F.2", "3.0\\x7F.2"},
        {"GBK and a tab", Gbk("期货套利客户端\t3.0.2"), Gbk("期货套利客户端\t3.0.2")},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        testing_db::BuildSampleDatabases(dir.path());
        ASSERT_EQ(testing_db::ExecuteOn(dir / "vemradb.dat", "update verinfo set productver='" + c.stored + "';"), 0)
            << c.name;

        const testing_db::ToolRun status = testing_db::RunTool(dir.path(), {"--status"});
        EXPECT_NE(status.output.find("  stored version 30, product version " + c.shown + "\n"), std::string::npos)
            << c.name << "\n" << status.output;

        const testing_db::ToolRun run = testing_db::RunTool(dir.path());
        EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.errors;
        const std::string shownLine = "dbversion: 30, product version: " + c.shown;
        EXPECT_EQ(run.output, shownLine + afterVersion) << c.name;
        EXPECT_EQ(testing_db::WithoutBackupLine(run.errors), testing_db::WithoutBackupLine(reference.errors))
            << c.name;
        const std::string log = reliability::ReadBytes(dir / "dbupgrade.log");
        EXPECT_NE(log.find("\n" + shownLine), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("\n[2027-01-01"), std::string::npos) << c.name << "\n" << log;
    }
}

}  // namespace
