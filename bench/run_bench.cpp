// bench_run: the whole upgrade at scale against the engine's own limit.
//
//   bench_run FIXTURES_DIR WORK_DIR [N[:PAIR] ...]
//
// N is the number of orders; PAIR, "initial" or "grid", measures one pair
// alone (default both). Without sizes: 10000 100000 1000000:grid. The initial
// pair at 1000000 takes hours: step 32 of the arbitrage chain updates the
// orders of each combination by ArId, which no index of ArOrder leads with,
// so each of its N/10 updates reads all N orders.
//
// For each N and each database pair (the initial pair; the grid pair, whose
// arbitrage database stands at version 28):
//   1. bench_generate builds the pair in WORK_DIR;
//   2. the tool upgrades fresh copies beside the logging library, which
//      writes the call log;
//   3. the tool upgrades fresh copies beside the stand-in library, as on the
//      client's machine: wall time less the two-second pause, CPU time and
//      peak resident memory of the process;
//   4. bench_replay replays the log through SQLite directly on fresh copies;
//   5. bench_engineless runs the chains over a double that answers from the
//      log, for the tool's own cost per statement.
// Runs 3 and 4 take turns, five times up to N = 10000, three times up to
// 100000 and once above; the fastest of each counts. Prints the results as
// a Markdown table, with the machine it ran on, each row once it is measured.
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPauseSeconds = 2.0;

// Runs `program` with `arguments` in `directory`, for as long as it takes;
// what it wrote on standard error is passed on.
testing_db::ToolRun Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& directory) {
    testing_db::ToolRun run = testing_db::RunProgram(program, directory, arguments, {.timeLimit = std::nullopt});
    std::fputs(run.errors.c_str(), stderr);
    return run;
}

// Runs a copy of the tool in `directory` beside a copy of `library` (the
// stand-in when empty), for as long as it takes.
testing_db::ToolRun RunToolBeside(const fs::path& library, const fs::path& directory) {
    testing_db::ToolRun run = testing_db::RunTool(directory, {}, {.library = library, .timeLimit = std::nullopt});
    std::fputs(run.errors.c_str(), stderr);
    return run;
}

double Seconds(std::chrono::duration<double> duration) { return duration.count(); }

// The key=value fields of the last line of a tool's output.
std::map<std::string, std::string> Fields(const std::string& output) {
    std::string line;
    std::istringstream lines(output);
    for (std::string next; std::getline(lines, next);) {
        if (!next.empty()) line = next;
    }
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

double Number(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto found = fields.find(key);
    if (found == fields.end()) throw std::runtime_error("no " + key + " in a benchmark program's output");
    return std::stod(found->second);
}

// Copies `file` and writes the copy to disk, so that a timed run does not
// pay for writing out the copy.
void CopyToDisk(const fs::path& file, const fs::path& to) {
    fs::copy_file(file, to, fs::copy_options::overwrite_existing);
    const int fd = open(to.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) throw std::runtime_error("cannot write " + to.string() + " to disk");
    close(fd);
}

// A fresh directory holding copies of the generated pair.
fs::path FreshCopy(const fs::path& source, const fs::path& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
    for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) CopyToDisk(source / name, directory / name);
    return directory;
}

struct Result {
    long long n;
    std::string pair;
    double databaseMiB;
    double toolSeconds;
    double toolCpuSeconds;
    long toolPeakKiB;
    double replaySeconds;
    double replayCpuSeconds;
    long long engineHeapPeak;
    long long statements;
    long long failed;
    double nsPerStatement;
};

Result Measure(const fs::path& fixtures, const fs::path& work, long long n, const std::string& pair) {
    const fs::path base = work / (std::to_string(n) + "-" + pair);
    const fs::path source = base / "source";
    fs::remove_all(base);
    fs::create_directories(source);
    std::fprintf(stderr, "[%lld %s] generating\n", n, pair.c_str());
    const testing_db::ToolRun generated =
        Run(BENCH_GENERATE, {fixtures.string(), source.string(), std::to_string(n), "20240101", pair}, base);
    if (generated.exitStatus != 0) throw std::runtime_error("bench_generate failed for " + std::to_string(n));

    Result result{n, pair, 0, 1e300, 0, 0, 1e300, 0, 0, 0, 0, 0};
    for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        result.databaseMiB += static_cast<double>(fs::file_size(source / name)) / (1024.0 * 1024.0);
    }
    const int repeats = n <= 10000 ? 5 : n <= 100000 ? 3 : 1;

    std::fprintf(stderr, "[%lld %s] logged run\n", n, pair.c_str());
    const fs::path logged = FreshCopy(source, base / "logged");
    if (RunToolBeside(BENCH_LOGGING_LIBRARY, logged).exitStatus != 0) {
        throw std::runtime_error("dbupgrade failed beside the logging library");
    }
    const fs::path log = logged / "vemradb-calls.log";

    // Tool and replay take turns, so that a slow spell of the disk falls on
    // both alike.
    for (int repeat = 0; repeat < repeats; ++repeat) {
        std::fprintf(stderr, "[%lld %s] tool run and replay %d of %d\n", n, pair.c_str(), repeat + 1, repeats);
        const fs::path toolDirectory = FreshCopy(source, base / "tool");
        const testing_db::ToolRun tool = RunToolBeside({}, toolDirectory);
        if (tool.exitStatus != 0) throw std::runtime_error("dbupgrade failed");
        if (Seconds(tool.elapsed) - kPauseSeconds < result.toolSeconds) {
            result.toolSeconds = Seconds(tool.elapsed) - kPauseSeconds;
            result.toolCpuSeconds = Seconds(tool.cpu);
        }
        result.toolPeakKiB = std::max(result.toolPeakKiB, tool.peakKiB);

        const fs::path replayDirectory = FreshCopy(source, base / "replay");
        const testing_db::ToolRun replay = Run(BENCH_REPLAY, {log.string()}, replayDirectory);
        if (replay.exitStatus != 0) throw std::runtime_error("bench_replay failed");
        const auto fields = Fields(replay.output);
        if (Number(fields, "mismatches") != 0) {
            throw std::runtime_error("the replay's statements did not succeed and fail as the tool's did: " +
                                     replay.output);
        }
        if (Number(fields, "seconds") < result.replaySeconds) {
            result.replaySeconds = Number(fields, "seconds");
            result.replayCpuSeconds = Number(fields, "cpu_seconds");
        }
        result.engineHeapPeak = static_cast<long long>(Number(fields, "engine_heap_peak"));
        result.statements = static_cast<long long>(Number(fields, "statements"));
        result.failed = static_cast<long long>(Number(fields, "failed"));
    }

    std::fprintf(stderr, "[%lld %s] engine-less run\n", n, pair.c_str());
    const testing_db::ToolRun engineless = Run(BENCH_ENGINELESS, {log.string()}, base);
    if (engineless.exitStatus != 0) throw std::runtime_error("bench_engineless failed");
    const auto fields = Fields(engineless.output);
    if (static_cast<long long>(Number(fields, "statements")) != result.statements) {
        throw std::runtime_error("the engine-less run sent another number of statements than the logged run");
    }
    result.nsPerStatement = Number(fields, "ns_per_statement");
    fs::remove_all(base);
    return result;
}

std::string FirstLineWith(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) {
            const size_t colon = line.find(':');
            std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return "?";
}

void PrintHeader() {
    utsname system{};
    uname(&system);
    std::printf("Machine: %ld cores (nproc), %s, memory %s; %s %s; SQLite %s\n\n", sysconf(_SC_NPROCESSORS_ONLN),
                FirstLineWith("/proc/cpuinfo", "model name").c_str(), FirstLineWith("/proc/meminfo", "MemTotal").c_str(),
                system.sysname, system.release, BENCH_SQLITE_VERSION);
    std::printf("| N | pair | databases | tool time | replay time | ratio | tool CPU | replay CPU | peak memory "
                "| engine heap peak | statements sent | failed | tool cost per statement |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
}

void PrintRow(const Result& r) {
    std::printf("| %lld | %s | %.1f MiB | %.3f s | %.3f s | %.3f | %.3f s | %.3f s | %.1f MiB | %.1f MiB | %lld | "
                "%lld | %.0f ns |\n",
                r.n, r.pair.c_str(), r.databaseMiB, r.toolSeconds, r.replaySeconds, r.toolSeconds / r.replaySeconds,
                r.toolCpuSeconds, r.replayCpuSeconds, static_cast<double>(r.toolPeakKiB) / 1024.0,
                static_cast<double>(r.engineHeapPeak) / (1024.0 * 1024.0), r.statements, r.failed, r.nsPerStatement);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FIXTURES_DIR WORK_DIR [N ...]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path fixtures = fs::absolute(argv[1]);
        const fs::path work = fs::absolute(argv[2]);
        std::vector<std::pair<long long, std::string>> runs;
        std::vector<std::string> sizes(argv + 3, argv + argc);
        if (sizes.empty()) sizes = {"10000", "100000", "1000000:grid"};
        for (const std::string& size : sizes) {
            const size_t colon = size.find(':');
            const long long n = std::stoll(size.substr(0, colon));
            if (colon != std::string::npos) {
                runs.emplace_back(n, size.substr(colon + 1));
            } else {
                runs.emplace_back(n, "initial");
                runs.emplace_back(n, "grid");
            }
        }
        // Each row is printed as soon as it is measured: a long run that is
        // stopped keeps what it measured.
        PrintHeader();
        for (const auto& [n, pair] : runs) PrintRow(Measure(fixtures, work, n, pair));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_run: %s\n", error.what());
        return 1;
    }
    return 0;
}
