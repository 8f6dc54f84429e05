// Runs of the built dbupgrade, and of the benchmark's other programs, as
// child processes: in a directory of their own, standard input from
// /dev/null, standard output and standard error read in full. The dbupgrade
// they run is the tests' build, the shipped program with a pause that returns
// at once, unless the options ask for the shipped one.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_db {

// Every member has an initializer, so that a designated initializer may name
// only those it sets without a missing-initializer warning.
struct ToolOptions {
    // The library RunTool puts beside the tool, under the stand-in's file
    // name: the stand-in when empty, none without `libraryBeside`.
    std::filesystem::path library{};
    bool libraryBeside = true;
    std::vector<std::string> environment{};  // NAME=value, added to the program's
    // The program is killed beyond it; without one it may run for hours.
    std::optional<std::chrono::seconds> timeLimit = std::chrono::seconds(300);
    bool unprivileged = false;  // run as the unprivileged user when the caller is root
    // The program as shipped, which pauses two seconds after the main chain,
    // in place of the tests' build.
    bool shippedProgram = false;
};

struct ToolRun {
    int exitStatus = -1;  // -1 when the program did not exit by itself
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string output;  // standard output, bytes as written
    std::string errors;  // standard error
    std::chrono::duration<double, std::milli> elapsed{0};
    std::chrono::duration<double> cpu{0};  // the program's user and system time
    long peakKiB = 0;                      // its peak resident memory
};

// Copies the tests' build of dbupgrade and `library` (the stand-in when
// empty) under the stand-in's file name into `directory`; gives the tool's
// path, for runs with RunProgram in another working directory.
std::filesystem::path InstallTool(const std::filesystem::path& directory, const std::filesystem::path& library = {});

// Runs a copy of dbupgrade in `directory` with `arguments`.
ToolRun RunTool(const std::filesystem::path& directory, const std::vector<std::string>& arguments = {},
                const ToolOptions& options = {});

// Runs `program` in `directory` as RunTool runs the tool.
ToolRun RunProgram(const std::filesystem::path& program, const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments, const ToolOptions& options = {});

// What a run printed (its standard error, or its run log's record) without
// the line that says where the backup is and the line end that leads it,
// and the lines that name old backups removed, in English or in Chinese,
// for tests of what else the run says.
std::string WithoutBackupLine(const std::string& printed);

// Standard error without the progress lines of the chains' starts and
// ends, in English or Chinese, for tests of what else the run says there.
std::string WithoutProgressLines(const std::string& errors);
// The last line of what was printed, without its line end: a verdict's
// headline.
std::string LastLine(const std::string& printed);

// What a run prints when it creates the arbitrage database of a client that
// had none, from the sample main database: the line that says so and the
// headline.
extern const char kCreatedArbitrageVerdict[];

// Copies the stand-in library as built to `file` (making its directory),
// both open to any user for reading, and gives the NAME=value that has a forwarding library bind that copy in place
// of the build tree's, for a user who may not reach the build tree.
std::string CopyStandIn(const std::filesystem::path& file);

}  // namespace testing_db
