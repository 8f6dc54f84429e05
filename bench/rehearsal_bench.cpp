// bench_rehearsal: dbupgrade --check beside a real run on the same pair.
//
//   bench_rehearsal FIXTURES_DIR WORK_DIR [ORDERSxCOMBINATIONS]
//
// bench_generate builds the initial pair of that size (default 1000000x500)
// in WORK_DIR; then the shipped program, as on the client's machine, takes
// turns three times: a real run on a fresh copy (its wall time less the
// two-second pause) and a rehearsal on another fresh copy, whose scratch
// folder lies in WORK_DIR, on the same disk. The least wall time of each
// counts. Prints one Markdown row: the sizes, both times and their ratio,
// the peak disk the rehearsal reported, and whether it ended with the real
// run's exit status and headline.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPauseSeconds = 2.0;
constexpr int kTurns = 3;

double Seconds(std::chrono::duration<double, std::milli> elapsed) { return elapsed.count() / 1000.0; }

fs::path FreshCopy(const fs::path& source, const fs::path& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
    for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) fs::copy_file(source / name, directory / name);
    return directory;
}

// The figure the rehearsal's report gives after "at most ".
std::string ReportedPeak(const std::string& errors) {
    const std::string before = "at most ";
    const size_t at = errors.find(before);
    if (at == std::string::npos) return "?";
    const size_t end = errors.find(" of disk", at);
    return errors.substr(at + before.size(), end - at - before.size());
}

testing_db::ToolRun RunShipped(const fs::path& directory, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment) {
    return testing_db::RunTool(directory, arguments,
                               {.environment = environment, .timeLimit = std::nullopt, .shippedProgram = true});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FIXTURES_DIR WORK_DIR [ORDERSxCOMBINATIONS]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path fixtures = fs::absolute(argv[1]);
        const fs::path work = fs::absolute(argv[2]);
        const std::string size = argc == 4 ? argv[3] : "1000000x500";
        const size_t x = size.find('x');
        if (x == std::string::npos) throw std::runtime_error("a size is ORDERSxCOMBINATIONS");
        const fs::path source = work / "source";
        const fs::path temporary = work / "temporary";
        fs::remove_all(work);
        fs::create_directories(source);
        fs::create_directories(temporary);
        std::fprintf(stderr, "[%s] generating\n", size.c_str());
        const testing_db::ToolRun generated = testing_db::RunProgram(
            BENCH_GENERATE,
            work, {fixtures.string(), source.string(), size.substr(0, x), size.substr(x + 1), "20240101", "initial"},
            {.timeLimit = std::nullopt});
        if (generated.exitStatus != 0) throw std::runtime_error("bench_generate failed: " + generated.errors);
        double databaseMiB = 0;
        for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
            databaseMiB += static_cast<double>(fs::file_size(source / file)) / (1024.0 * 1024.0);
        }

        double realSeconds = 1e300;
        double rehearsalSeconds = 1e300;
        std::string peak;
        bool same = true;
        for (int turn = 1; turn <= kTurns; ++turn) {
            std::fprintf(stderr, "[%s] real run and rehearsal %d of %d\n", size.c_str(), turn, kTurns);
            const testing_db::ToolRun real = RunShipped(FreshCopy(source, work / "real"), {}, {});
            const testing_db::ToolRun rehearsal = RunShipped(FreshCopy(source, work / "rehearsed"), {"--check"},
                                                             {"TMPDIR=" + temporary.string()});
            if (real.exitStatus < 0 || rehearsal.exitStatus < 0) throw std::runtime_error("a run did not exit");
            realSeconds = std::min(realSeconds, Seconds(real.elapsed) - kPauseSeconds);
            rehearsalSeconds = std::min(rehearsalSeconds, Seconds(rehearsal.elapsed));
            peak = ReportedPeak(rehearsal.errors);
            same = same && real.exitStatus == rehearsal.exitStatus &&
                   rehearsal.errors.find(testing_db::LastLine(real.errors) + "\n") != std::string::npos;
        }
        std::printf("| orders x combinations | databases | real run | rehearsal | ratio | peak disk reported "
                    "| same exit status and headline |\n|---|---:|---:|---:|---:|---:|---|\n");
        std::printf("| %s | %.1f MiB | %.3f s | %.3f s | %.3f | %s | %s |\n", size.c_str(), databaseMiB, realSeconds,
                    rehearsalSeconds, rehearsalSeconds / realSeconds, peak.c_str(), same ? "yes" : "no");
        fs::remove_all(work);
        return same ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_rehearsal: %s\n", failure.what());
        return 1;
    }
}
