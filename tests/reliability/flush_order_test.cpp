// The order of flushes and renames as the system saw it, from a trace of
// the real tool's calls: whatever the tool renames (a backup set's folder,
// a restore's staged files) is flushed after its last write, a folder
// itself as well, before the rename; and the directory that holds the new
// name is flushed after the rename, before the tool says anything more or
// exits. Otherwise a power cut after the message could leave the old name,
// or the new name over lost bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

// One traced call: "PID name(arguments) = result".
struct Call {
    std::string name;
    std::vector<std::string> arguments;  // as strace printed them
    std::string result;
};

// Splits strace's argument list at the top-level commas.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '<' || c == '{' || c == '[' || c == '(') ++depth;
        if (c == '>' || c == '}' || c == ']' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty()) arguments.push_back(current);
    return arguments;
}

// The calls of a trace written with -f -y, a call cut in two by another
// thread's joined again.
std::vector<Call> ReadTrace(const fs::path& trace) {
    std::vector<Call> calls;
    std::ifstream in(trace);
    std::map<std::string, std::string> unfinished;  // by process
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string pid = line.substr(0, blank);
        // The process number is padded to a column too.
        std::string rest = line.substr(line.find_first_not_of(' ', blank));
        if (const size_t cut = rest.find(" <unfinished ...>"); cut != std::string::npos) {
            unfinished[pid] = rest.substr(0, cut);
            continue;
        }
        if (rest.starts_with("<... ")) {
            const size_t resumed = rest.find(" resumed>");
            if (resumed == std::string::npos) continue;
            rest = unfinished[pid] + rest.substr(resumed + 9);
        }
        // strace pads a short call to a column before its " = ".
        const size_t open = rest.find('(');
        const size_t equals = rest.rfind(" = ");
        if (open == std::string::npos || equals == std::string::npos || equals < open) continue;
        size_t close = equals;
        while (close > open && rest[close - 1] == ' ') --close;
        if (rest[close - 1] != ')') continue;
        calls.push_back({rest.substr(0, open), SplitArguments(rest.substr(open + 1, close - open - 2)),
                         rest.substr(equals + 3)});
    }
    return calls;
}

// The path of a descriptor printed by -y: "7</dir/file>".
std::optional<fs::path> DescriptorPath(const std::string& argument) {
    const size_t open = argument.find('<');
    if (open == std::string::npos || !argument.ends_with(">")) return std::nullopt;
    std::string path = argument.substr(open + 1, argument.size() - open - 2);
    if (path.ends_with(" (deleted)")) path.erase(path.size() - 10);
    return fs::path(path);
}

int DescriptorNumber(const std::string& argument) { return std::atoi(argument.c_str()); }

std::string Unquoted(const std::string& argument) {
    std::string text;
    for (size_t i = 1; i + 1 < argument.size(); ++i) {
        if (argument[i] == '\\' && i + 2 < argument.size()) ++i;
        text += argument[i];
    }
    return text;
}

// A path argument, relative to the descriptor before it when the call is
// an *at one, else to the working directory.
fs::path PathArgument(const Call& call, size_t at, const fs::path& workingDirectory) {
    const fs::path named = Unquoted(call.arguments.at(at));
    if (named.is_absolute()) return named.lexically_normal();
    const std::optional<fs::path> base = at > 0 ? DescriptorPath(call.arguments[at - 1]) : std::nullopt;
    return ((base ? *base : workingDirectory) / named).lexically_normal();
}

bool Within(const fs::path& path, const fs::path& directory) {
    const std::string text = path.string();
    return text == directory.string() || text.starts_with(directory.string() + "/");
}

// Every fault of the trace's renames, one line each, and how many renames
// there were.
struct Findings {
    std::vector<std::string> faults;
    int renames = 0;
};

Findings CheckRenames(const std::vector<Call>& calls, const fs::path& workingDirectory) {
    Findings findings;
    // Per path, as named at the time: the last write to a file, the last
    // change of a folder's entries, the last flush of either.
    std::map<fs::path, size_t> written, changed, flushed;
    std::map<fs::path, bool> folders;
    struct Pending {
        size_t rename;
        fs::path directory;
        std::string what;
    };
    std::vector<Pending> pending;  // renames whose new name's directory is not yet flushed
    const auto settle = [&](const std::string& when) {
        for (const Pending& rename : pending) {
            findings.faults.push_back(rename.what + ": " + rename.directory.string() + " not flushed after it, " +
                                      when);
        }
        pending.clear();
    };
    const auto ok = [](const Call& call) { return !call.result.starts_with("-1"); };
    for (size_t index = 0; index < calls.size(); ++index) {
        const Call& call = calls[index];
        if (!ok(call) && call.name != "exit_group") continue;
        const std::string& name = call.name;
        if (name == "write" || name == "pwrite64" || name == "writev") {
            const int descriptor = DescriptorNumber(call.arguments.at(0));
            if (descriptor == 1 || descriptor == 2) {
                settle("before it wrote to standard " + std::string(descriptor == 1 ? "output" : "error"));
            } else if (const auto path = DescriptorPath(call.arguments.at(0))) {
                written[*path] = index;
            }
        } else if (name == "fsync" || name == "fdatasync") {
            const std::optional<fs::path> path = DescriptorPath(call.arguments.at(0));
            if (!path) continue;
            flushed[*path] = index;
            std::erase_if(pending, [&](const Pending& rename) { return rename.directory == *path; });
        } else if (name == "openat") {
            const fs::path path = PathArgument(call, 1, workingDirectory);
            const std::string& flags = call.arguments.at(2);
            if (flags.find("O_DIRECTORY") != std::string::npos) folders[path] = true;
            if (flags.find("O_CREAT") != std::string::npos) changed[path.parent_path()] = index;
            if (flags.find("O_TRUNC") != std::string::npos) written[path] = index;
        } else if (name == "mkdir" || name == "mkdirat") {
            const fs::path path = PathArgument(call, name == "mkdir" ? 0 : 1, workingDirectory);
            folders[path] = true;
            changed[path.parent_path()] = index;
        } else if (name == "unlink" || name == "unlinkat") {
            changed[PathArgument(call, name == "unlink" ? 0 : 1, workingDirectory).parent_path()] = index;
        } else if (name == "rename" || name == "renameat" || name == "renameat2") {
            const bool at = name != "rename";
            const fs::path from = PathArgument(call, at ? 1 : 0, workingDirectory);
            const fs::path to = PathArgument(call, at ? 3 : 1, workingDirectory);
            const std::string what = "the rename of " + from.string() + " to " + to.string();
            ++findings.renames;
            for (const auto& [path, last] : written) {
                if (!Within(path, from)) continue;
                const auto flush = flushed.find(path);
                if (flush == flushed.end() || flush->second < last) {
                    findings.faults.push_back(what + ": " + path.string() + " not flushed after its last write");
                }
            }
            const bool folder = folders.count(from) != 0;
            if (folder) {
                const auto change = changed.find(from);
                const auto flush = flushed.find(from);
                if (flush == flushed.end() || (change != changed.end() && flush->second < change->second)) {
                    findings.faults.push_back(what + ": the folder itself not flushed after its last new entry");
                }
            }
            // What was known of the old name is the new name's now.
            const auto move = [&](auto& byPath) {
                std::remove_reference_t<decltype(byPath)> moved;
                for (const auto& [path, value] : byPath) {
                    if (!Within(path, from)) {
                        moved[path] = value;
                    } else {
                        moved[to / path.lexically_relative(from)] = value;
                    }
                }
                byPath = std::move(moved);
            };
            move(written);
            move(changed);
            move(flushed);
            move(folders);
            changed[from.parent_path()] = index;
            changed[to.parent_path()] = index;
            pending.push_back({index, to.parent_path(), what});
        } else if (name == "exit_group") {
            settle("before the process exited");
        }
    }
    settle("by the end of the trace");
    return findings;
}

std::string StraceProgram() {
    FILE* pipe = popen("command -v strace", "r");
    char path[4096] = {};
    const bool found = pipe != nullptr && fgets(path, sizeof path, pipe) != nullptr;
    if (pipe != nullptr) pclose(pipe);
    std::string program = found ? path : "";
    while (!program.empty() && program.back() == '\n') program.pop_back();
    return program;
}

// Why strace cannot trace a program here, or nothing when it can.
std::optional<std::string> TracingRefused(const std::string& strace) {
    const ScratchDirectory scratch;
    const testing_db::ToolRun probe =
        testing_db::RunProgram(strace, scratch.path(), {"-f", "-o", (scratch / "probe").string(), "/bin/true"});
    if (probe.exitStatus == 0) return std::nullopt;
    return "strace cannot trace here (exit " + std::to_string(probe.exitStatus) + "): " + probe.errors;
}

struct Command {
    const char* name;
    std::vector<std::string> arguments;
    bool upgradedFirst;  // a plain run before, so that there is a backup to restore
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class FlushOrderTest : public testing::TestWithParam<Command> {};

TEST_P(FlushOrderTest, EveryRenameIsFlushedOnBothSides) {
    const std::string strace = StraceProgram();
    ASSERT_FALSE(strace.empty()) << "no strace: scripts/install-deps.sh installs it";
    if (const auto refused = TracingRefused(strace)) GTEST_SKIP() << *refused;
    const Command& command = GetParam();
    const ScratchDirectory scratch;
    const fs::path client = scratch / "client";
    fs::create_directory(client);
    testing_db::BuildSampleDatabases(client);
    const fs::path tool = testing_db::InstallTool(client);
    if (command.upgradedFirst) {
        const testing_db::ToolRun first = testing_db::RunProgram(tool, client, {});
        ASSERT_EQ(first.exitStatus, 0) << first.errors;
    }
    const fs::path trace = scratch / "trace";
    std::vector<std::string> arguments = {
        "-f", "-y", "-s", "16", "-o", trace.string(), "-e",
        "trace=openat,fsync,fdatasync,rename,renameat,renameat2,mkdir,mkdirat,unlink,unlinkat,close,write,"
        "pwrite64,writev,exit_group",
        "./dbupgrade"};
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    // LeakSanitizer cannot work under a tracer and would fail a sanitized
    // build's run at its exit.
    const testing_db::ToolRun traced =
        testing_db::RunProgram(strace, client, arguments, {.environment = {"ASAN_OPTIONS=detect_leaks=0"}});
    ASSERT_EQ(traced.exitStatus, 0) << traced.errors;

    const Findings findings = CheckRenames(ReadTrace(trace), fs::canonical(client));
    EXPECT_GT(findings.renames, 0) << "no rename in the trace";
    std::string faults;
    for (const std::string& fault : findings.faults) faults += fault + "\n";
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Commands, FlushOrderTest,
                         testing::Values(Command{"Run", {}, false}, Command{"Restore", {"--restore"}, true}),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// The check itself, on traces cut short of each flush it asks for.
TEST(FlushOrderCheckTest, FindsEachMissingFlush) {
    const std::string folder = "/d/dbupgrade-backup/s.partial";
    const std::vector<std::string> whole = {
        "1    mkdir(\"dbupgrade-backup/s.partial\", 0700)     = 0",
        "1 openat(AT_FDCWD</d>, \"dbupgrade-backup/s.partial/f\", O_RDWR|O_CREAT|O_EXCL, 0600) = 3<" + folder + "/f>",
        "1 write(3<" + folder + "/f>, \"x\", 1) = 1",
        "1 fsync(3<" + folder + "/f>) = 0",
        "1 openat(AT_FDCWD</d>, \"dbupgrade-backup/s.partial\", O_RDONLY|O_DIRECTORY) = 4<" + folder + ">",
        "1 fsync(4<" + folder + ">) = 0",
        "1 rename(\"dbupgrade-backup/s.partial\", \"dbupgrade-backup/s\") = 0",
        "1 fsync(4</d/dbupgrade-backup>)      = 0",
        "1 write(2<pipe:[7]>, \"backed up\", 9) = 9",
        "1 exit_group(0) = ?",
    };
    struct Case {
        const char* what;
        size_t left;  // the line of `whole` left out
        std::string fault;
    };
    const Case cases[] = {
        {"the file's flush", 3, "the rename of " + folder + " to /d/dbupgrade-backup/s: " + folder +
                                    "/f not flushed after its last write\n"},
        {"the folder's flush", 5, "the rename of " + folder +
                                      " to /d/dbupgrade-backup/s: the folder itself not flushed after its last new "
                                      "entry\n"},
        {"the new name's directory flush", 7, "the rename of " + folder +
                                                  " to /d/dbupgrade-backup/s: /d/dbupgrade-backup not flushed after "
                                                  "it, before it wrote to standard error\n"},
        {"nothing", whole.size(), ""},
    };
    for (const Case& c : cases) {
        const ScratchDirectory scratch;
        {
            std::ofstream out(scratch / "trace");
            for (size_t i = 0; i < whole.size(); ++i) {
                if (i != c.left) out << whole[i] << "\n";
            }
        }
        const Findings findings = CheckRenames(ReadTrace(scratch / "trace"), "/d");
        std::string faults;
        for (const std::string& fault : findings.faults) faults += fault + "\n";
        EXPECT_EQ(faults, c.fault) << c.what;
        EXPECT_EQ(findings.renames, 1) << c.what;
    }
}

}  // namespace
