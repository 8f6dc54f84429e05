/*
 * Starts a program as a child process and gathers what it printed, how it ended and what it cost.
 * RunTool first copies the chosen build and its library into the run's directory, then hands over
 * to RunProgram, which forks, reads both pipes through Drain until they end or the deadline
 * passes, and then reaps the child. The text functions at the end cut lines out of the captured
 * output, matching English as well as GBK-encoded Chinese, so that tests can compare the rest.
 */
#include "tests/support/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/forwarding_library.h"
#include "tests/support/gbk.h"
#include "tests/support/unprivileged_user.h"

namespace testing_db {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reads both pipes together to their end, so that a child filling one of
// them never waits on the other; false when the deadline passes first.
bool Drain(int out, int err, std::string& output, std::string& errors, std::optional<Clock::time_point> deadline) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* targets[2] = {&output, &errors};
    int open = 2;
    while (open > 0) {
        int timeout = -1;
        if (deadline) {
            // Worked out anew on each pass, so neither a signal nor a trickle of output extends
            // the deadline. When poll times out, nothing is read and the next pass ends here; less
            // than a whole millisecond left counts as none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) return false;
            timeout = static_cast<int>(left);
        }
        if (poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up too, since bytes may still wait in the pipe. A
            // finished pipe has fd -1, which poll skips.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                targets[i]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// This process's environment with `variables` (NAME=value) added, each in
// place of the one of its name. The locale variables the tool chooses its
// language from are left out unless `variables` sets them, so that a run
// speaks English whatever the machine's locale.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& variables) {
    // The '=' belongs to each name, so that "LANG=" is not taken for the start of "LANGUAGE=".
    constexpr std::string_view kLanguageVariables[] = {"LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="};
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view inherited(*entry);
        // The name with its '=': "PATH=/bin" gives "PATH=", which a variable of a longer name does
        // not start with.
        const std::string prefix = std::string(inherited.substr(0, inherited.find('='))) + '=';
        const bool languageVariable = std::find(std::begin(kLanguageVariables), std::end(kLanguageVariables),
                                                prefix) != std::end(kLanguageVariables);
        if (!languageVariable && std::none_of(variables.begin(), variables.end(), [&](const std::string& variable) {
                return variable.starts_with(prefix);
            })) {
            merged.emplace_back(inherited);
        }
    }
    merged.insert(merged.end(), variables.begin(), variables.end());
    return merged;
}

// Copies `program` into `directory` under the tool's file name, which both
// builds carry, with `library` (the stand-in when empty) under the
// stand-in's, or none without `libraryBeside`.
fs::path CopyTool(const fs::path& program, const fs::path& directory, const fs::path& library, bool libraryBeside) {
    const fs::path tool = directory / program.filename();
    fs::copy_file(program, tool, fs::copy_options::overwrite_existing);
    const fs::path besideTool = directory / fs::path(DBUPGRADE_LIBRARY).filename();
    if (libraryBeside) {
        fs::copy_file(library.empty() ? fs::path(DBUPGRADE_LIBRARY) : library, besideTool,
                      fs::copy_options::overwrite_existing);
    } else {
        // An earlier run in the same directory may have left a library there; removing one that
        // does not exist is no error.
        fs::remove(besideTool);
    }
    return tool;
}

}  // namespace

ToolRun RunProgram(const fs::path& program, const fs::path& directory, const std::vector<std::string>& arguments,
                   const ToolOptions& options) {
    // The child allocates nothing: another thread may hold the allocator's
    // lock at the fork, and the child would wait for it forever (so
    // AddressSanitizer's allocator does).
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment(options.environment);
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must stay unchanged until the
    // child has called execve.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    // The descriptors close at exec, while the copies dup2 makes stay open. The program thus holds
    // only its standard streams, and a child started by another thread does not keep a write end
    // open and delay the end of the file.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(devNull, STDIN_FILENO);
        // The directory is entered with the caller's rights, before the user changes. A relative
        // `program` is looked up from here, since execve comes later. The statuses 125, 126 and
        // 127 tell which preparation failed, and _exit leaves the parent's exit handlers and
        // buffered output alone.
        if (chdir(directory.c_str()) != 0) _exit(126);
        if (options.unprivileged && !BecomeUnprivileged()) _exit(125);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, its reads would never meet the end of the file.
    close(out[1]);
    close(err[1]);
    ToolRun run;
    std::optional<Clock::time_point> deadline;
    // Counted from before the fork, as `elapsed` is, so the start of the program is part of the
    // limit.
    if (options.timeLimit) deadline = started + *options.timeLimit;
    if (!Drain(out[0], err[0], run.output, run.errors, deadline)) {
        run.timedOut = true;
        kill(child, SIGKILL);
        close(out[0]);
        close(err[0]);
    }
    int status = 0;
    rusage usage{};
    // Reaps the child, a killed one too, and gives the resource use of this child alone; a signal
    // to the parent only repeats the wait.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.elapsed = Clock::now() - started;
    // At most one of the two holds, so the other field keeps its initial value: a killed run has
    // exitStatus -1 and signal SIGKILL.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // User and system time together: 0.9 s and 0.3 s give 1.2 s, the microseconds carrying over by
    // themselves.
    run.cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // Linux counts ru_maxrss in KiB.
    run.peakKiB = usage.ru_maxrss;
    return run;
}

fs::path InstallTool(const fs::path& directory, const fs::path& library) {
    return CopyTool(DBUPGRADE_TESTS_BINARY, directory, library, true);
}

ToolRun RunTool(const fs::path& directory, const std::vector<std::string>& arguments, const ToolOptions& options) {
    const fs::path program = options.shippedProgram ? DBUPGRADE_SHIPPED_BINARY : DBUPGRADE_TESTS_BINARY;
    return RunProgram(CopyTool(program, directory, options.library, options.libraryBeside), directory, arguments,
                      options);
}

std::string CopyStandIn(const fs::path& file) {
    // Searchable and readable by any user, whatever the umask.
    constexpr fs::perms kShared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
    fs::create_directories(file.parent_path());
    // Only the file's own directory is opened up; those above it keep their modes.
    fs::permissions(file.parent_path(), kShared);
    fs::copy_file(DBUPGRADE_LIBRARY, file, fs::copy_options::overwrite_existing);
    fs::permissions(file, kShared);
    return std::string(forwarding::kStandInVariable) + "=" + file.string();
}

std::string LastLine(const std::string& printed) {
    // Takes off one line end at most: "a\nb\n" has end 3 and the line break at 1, which gives "b".
    // A text ending in an empty line gives an empty text, as an empty one does.
    const size_t end = !printed.empty() && printed.back() == '\n' ? printed.size() - 1 : printed.size();
    const size_t begin = printed.rfind('\n', end == 0 ? 0 : end - 1);
    return printed.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// The counts belong together: the 56 refused are the 1 and the 55 named after it.
const char kCreatedArbitrageVerdict[] =
    "\nVarUruzuvozi.dat was created by this run, as for a client that had none: the steps made everything they make "
    "in a new file; ArOrder, ArLegOrder are tables only the client makes.\nUpgrade complete: vemradb.dat at 201, "
    "VarUruzuvozi.dat at 44. 56 statements were refused; 1 adds what is already there, 55 change tables only the "
    "client makes.\n";

std::string WithoutBackupLine(const std::string& printed) {
    // The lines in English and in Chinese; a removal in part is said with
    // another start in Chinese.
    const std::string backupLines[] = {"The databases are backed up in dbupgrade-backup/",
                                       Gbk("数据库已备份到 dbupgrade-backup/")};
    // The second text contains the third, so the longer must go first; otherwise its opening
    // characters would stay behind.
    const std::string removalLines[] = {"Removed the old backup dbupgrade-backup/",
                                        Gbk("已删除旧备份 dbupgrade-backup/"), Gbk("旧备份 dbupgrade-backup/")};
    std::string kept = printed;
    for (const std::string& line : backupLines) {
        size_t at = kept.find(line);
        if (at == std::string::npos) continue;
        const size_t end = kept.find('\n', at);
        // Drops the line end before the line as well as its own, so an empty line ahead of it goes
        // too: "x\n\n", the backup line and "y" leave "x\ny".
        if (at > 0 && kept[at - 1] == '\n') --at;
        kept = kept.substr(0, at) + (end == std::string::npos ? std::string() : kept.substr(end + 1));
    }
    for (const std::string& removed : removalLines) {
        // After an erase the next line has moved to `at`, so the search goes on from the same
        // place.
        for (size_t at = kept.find(removed); at != std::string::npos; at = kept.find(removed, at)) {
            kept.erase(at, kept.find('\n', at) - at + 1);
        }
    }
    return kept;
}

namespace {

// GBK bytes as a regular expression that matches them alone.
std::string Literally(std::string_view utf8) {
    std::string pattern;
    for (const char byte : Gbk(utf8)) {
        // The second byte of a GBK character can be an ASCII mark such as '\\', '[' or '|', which
        // the expression would otherwise read as syntax.
        if (std::string_view("\\^$.|?*+()[]{}").find(byte) != std::string_view::npos) pattern += '\\';
        pattern += byte;
    }
    return pattern;
}

}  // namespace

std::string WithoutProgressLines(const std::string& errors) {
    // Compiled once, on the first call. Each pattern takes in the line end, so a removed line
    // leaves no empty one; "steps?" also matches a chain with "1 step" to go.
    static const std::regex progressLine(
        "(Upgrading (vemradb|VarUruzuvozi)\\.dat: \\d+ steps? from step \\d+\\.|(vemradb|VarUruzuvozi)\\.dat: \\d+ of "
        "\\d+ steps sent\\.)\n");
    static const std::regex chineseProgressLine(
        "(" + Literally("正在升级 ") + "(vemradb|VarUruzuvozi)\\.dat" + Literally("：从第 ") + "\\d+" +
        Literally(" 步起，共 ") + "\\d+" + Literally(" 步。") + "|(vemradb|VarUruzuvozi)\\.dat" + Literally("：已发送 ") +
        "\\d+/\\d+" + Literally(" 步。") + ")\n");
    return std::regex_replace(std::regex_replace(errors, progressLine, ""), chineseProgressLine, "");
}

}  // namespace testing_db
