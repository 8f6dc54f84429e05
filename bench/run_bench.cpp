// bench_run: the whole upgrade at scale against the engine's own limit.
//
//   bench_run FIXTURES_DIR WORK_DIR [SIZE ...]
//
// A SIZE is ORDERSxCOMBINATIONS, or ORDERS alone for ORDERS/10 combinations,
// optionally followed by ":grid" to measure the grid pair (whose arbitrage
// database stands at version 28) in place of the initial pair. Without
// sizes: 100000x50 100000x500 1000000x50 1000000x500 100000x5000.
//
// For each size:
//   1. bench_generate builds the pair in WORK_DIR;
//   2. the tool upgrades fresh copies beside the logging library, which
//      writes the call log and the statement forms with their plans;
//   3. the tool upgrades fresh copies beside the stand-in library, as on the
//      client's machine: wall time less the two-second pause, CPU time and
//      peak resident memory of the process;
//   4. bench_replay replays the log through SQLite directly on fresh copies;
//   5. bench_engineless runs the chains over a double that answers from the
//      log, for the tool's own cost per statement.
// Runs 3 and 4 take turns, five times up to 10000 orders and three times
// above; the least wall time and the least CPU time of each count, each
// taken on its own (a run slowed by the machine says nothing of the work).
// Prints the results as a Markdown table, with the machine it ran on, each
// row once it is measured, and redraws the plot WORK_DIR/results.svg (time
// against orders for each number of combinations) after each row. At the end
// it prints the statement forms sent more than once at the largest size,
// with their plans and counts.
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/statement_forms.h"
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

// Runs a copy of the tool as shipped, pause and all, in `directory` beside a
// copy of `library` (the stand-in when empty), for as long as it takes.
testing_db::ToolRun RunToolBeside(const fs::path& library, const fs::path& directory) {
    testing_db::ToolRun run =
        testing_db::RunTool(directory, {}, {.library = library, .timeLimit = std::nullopt, .shippedProgram = true});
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

// A database pair to measure: its orders and combinations, and which pair.
struct Size {
    long long orders;
    long long combinations;
    std::string pair;  // "initial" or "grid"

    std::string Name() const {
        return std::to_string(orders) + "x" + std::to_string(combinations) + (pair == "grid" ? ":grid" : "");
    }
    std::string FileName() const {
        return std::to_string(orders) + "x" + std::to_string(combinations) + (pair == "grid" ? "-grid" : "");
    }
};

Size ParseSize(const std::string& text) {
    const size_t colon = text.find(':');
    const std::string pair = colon == std::string::npos ? "initial" : text.substr(colon + 1);
    if (pair != "initial" && pair != "grid") throw std::runtime_error("unknown pair in the size " + text);
    const std::string counts = text.substr(0, colon);
    const size_t times = counts.find('x');
    const long long orders = std::stoll(counts.substr(0, times));
    const long long combinations = times == std::string::npos ? orders / 10 : std::stoll(counts.substr(times + 1));
    return {orders, combinations, pair};
}

struct Result {
    Size size;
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
    std::vector<bench::StatementForm> forms;  // of the logged run
};

Result Measure(const fs::path& fixtures, const fs::path& work, const Size& size) {
    const std::string name = size.Name();
    const fs::path base = work / size.FileName();
    const fs::path source = base / "source";
    fs::remove_all(base);
    fs::create_directories(source);
    std::fprintf(stderr, "[%s] generating\n", name.c_str());
    const testing_db::ToolRun generated =
        Run(BENCH_GENERATE,
            {fixtures.string(), source.string(), std::to_string(size.orders), std::to_string(size.combinations),
             "20240101", size.pair},
            base);
    if (generated.exitStatus != 0) throw std::runtime_error("bench_generate failed for " + name);

    Result result{size, 0, 1e300, 1e300, 0, 1e300, 1e300, 0, 0, 0, 0, {}};
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        result.databaseMiB += static_cast<double>(fs::file_size(source / file)) / (1024.0 * 1024.0);
    }
    const int repeats = size.orders <= 10000 ? 5 : 3;

    std::fprintf(stderr, "[%s] logged run\n", name.c_str());
    const fs::path logged = FreshCopy(source, base / "logged");
    if (RunToolBeside(BENCH_LOGGING_LIBRARY, logged).exitStatus != 0) {
        throw std::runtime_error("dbupgrade failed beside the logging library");
    }
    const fs::path log = logged / "vemradb-calls.log";
    // Kept beside the work directory's other results.
    fs::copy_file(logged / "vemradb-forms.txt", work / ("forms-" + size.FileName() + ".txt"),
                  fs::copy_options::overwrite_existing);
    result.forms = bench::ReadForms(logged / "vemradb-forms.txt");

    // Tool and replay take turns, so that a slow spell of the disk falls on
    // both alike.
    for (int repeat = 0; repeat < repeats; ++repeat) {
        std::fprintf(stderr, "[%s] tool run and replay %d of %d\n", name.c_str(), repeat + 1, repeats);
        const fs::path toolDirectory = FreshCopy(source, base / "tool");
        const testing_db::ToolRun tool = RunToolBeside({}, toolDirectory);
        if (tool.exitStatus != 0) throw std::runtime_error("dbupgrade failed");
        result.toolSeconds = std::min(result.toolSeconds, Seconds(tool.elapsed) - kPauseSeconds);
        result.toolCpuSeconds = std::min(result.toolCpuSeconds, Seconds(tool.cpu));
        result.toolPeakKiB = std::max(result.toolPeakKiB, tool.peakKiB);

        const fs::path replayDirectory = FreshCopy(source, base / "replay");
        const testing_db::ToolRun replay = Run(BENCH_REPLAY, {log.string()}, replayDirectory);
        if (replay.exitStatus != 0) throw std::runtime_error("bench_replay failed");
        const auto fields = Fields(replay.output);
        if (Number(fields, "mismatches") != 0) {
            throw std::runtime_error("the replay's statements did not succeed and fail as the tool's did: " +
                                     replay.output);
        }
        result.replaySeconds = std::min(result.replaySeconds, Number(fields, "seconds"));
        result.replayCpuSeconds = std::min(result.replayCpuSeconds, Number(fields, "cpu_seconds"));
        result.engineHeapPeak = static_cast<long long>(Number(fields, "engine_heap_peak"));
        result.statements = static_cast<long long>(Number(fields, "statements"));
        result.failed = static_cast<long long>(Number(fields, "failed"));
    }

    std::fprintf(stderr, "[%s] engine-less run\n", name.c_str());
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

// The load averages of the machine, as /proc/loadavg gives them.
std::string LoadAverages() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

void PrintHeader() {
    utsname system{};
    uname(&system);
    std::printf("Machine: %ld cores (nproc), %s, memory %s; %s %s; SQLite %s; load averages (1, 5, 15 min) at "
                "the start %s\n\n",
                sysconf(_SC_NPROCESSORS_ONLN), FirstLineWith("/proc/cpuinfo", "model name").c_str(),
                FirstLineWith("/proc/meminfo", "MemTotal").c_str(), system.sysname, system.release,
                BENCH_SQLITE_VERSION, LoadAverages().c_str());
    std::printf("| orders | combinations | pair | databases | tool time | replay time | ratio | tool CPU | replay CPU "
                "| peak memory | engine heap peak | statements sent | failed | tool time per million orders "
                "| replay time per million orders | tool cost per statement | load after (1 min) |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
}

void PrintRow(const Result& r) {
    const double millions = static_cast<double>(r.size.orders) / 1e6;
    std::printf("| %lld | %lld | %s | %.1f MiB | %.3f s | %.3f s | %.3f | %.3f s | %.3f s | %.1f MiB | %.1f MiB "
                "| %lld | %lld | %.2f s | %.2f s | %.0f ns | %s |\n",
                r.size.orders, r.size.combinations, r.size.pair.c_str(), r.databaseMiB, r.toolSeconds,
                r.replaySeconds, r.toolSeconds / r.replaySeconds, r.toolCpuSeconds, r.replayCpuSeconds,
                static_cast<double>(r.toolPeakKiB) / 1024.0, static_cast<double>(r.engineHeapPeak) / (1024.0 * 1024.0),
                r.statements, r.failed, r.toolSeconds / millions, r.replaySeconds / millions, r.nsPerStatement,
                LoadAverages().substr(0, LoadAverages().find(' ')).c_str());
    std::fflush(stdout);
}

std::string TableCell(const std::string& text) {
    std::string cell;
    for (const char c : text) {
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

// The statement forms sent more than once at the largest size of each pair
// (most orders, then most combinations), the costliest first, with their
// counts at every size of that pair; for a pair after the first, only the
// forms not listed before.
void PrintForms(const std::vector<Result>& results) {
    std::vector<std::pair<std::string, std::string>> listed;  // database, form
    std::vector<std::string> pairs;
    for (const Result& result : results) {
        if (std::find(pairs.begin(), pairs.end(), result.size.pair) == pairs.end()) pairs.push_back(result.size.pair);
    }
    for (const std::string& pair : pairs) {
        std::vector<const Result*> sizes;
        for (const Result& result : results) {
            if (result.size.pair == pair) sizes.push_back(&result);
        }
        const Result& largest = **std::max_element(sizes.begin(), sizes.end(), [](const Result* a, const Result* b) {
            return std::pair(a->size.orders, a->size.combinations) < std::pair(b->size.orders, b->size.combinations);
        });
        std::vector<const bench::StatementForm*> repeated;
        for (const bench::StatementForm& form : largest.forms) {
            const bool before = std::find(listed.begin(), listed.end(), std::pair(form.database, form.form)) !=
                                listed.end();
            if (form.count > 1 && !before) repeated.push_back(&form);
        }
        std::stable_sort(repeated.begin(), repeated.end(),
                         [](const auto* a, const auto* b) { return a->seconds > b->seconds; });

        std::printf("\nStatement forms sent more than once at %s%s: time in the library in the logged run, and the "
                    "plan of the form's first statement\n\n| database | form | plan | seconds at %s |",
                    largest.size.Name().c_str(), listed.empty() ? "" : ", not listed above",
                    largest.size.Name().c_str());
        for (const Result* size : sizes) std::printf(" count at %s |", size->size.Name().c_str());
        std::printf("\n|---|---|---|---:|");
        for (size_t i = 0; i < sizes.size(); ++i) std::printf("---:|");
        std::printf("\n");
        for (const bench::StatementForm* form : repeated) {
            std::printf("| %s | `%s` | %s | %.3f |", form->database.c_str(), TableCell(form->form).c_str(),
                        form->plan.empty() ? "(none)" : TableCell(form->plan).c_str(), form->seconds);
            for (const Result* size : sizes) {
                uint64_t count = 0;
                for (const bench::StatementForm& other : size->forms) {
                    if (other.database == form->database && other.form == form->form) count = other.count;
                }
                std::printf(" %llu |", static_cast<unsigned long long>(count));
            }
            std::printf("\n");
        }
        for (const bench::StatementForm* form : repeated) listed.emplace_back(form->database, form->form);
    }
    std::fflush(stdout);
}

// A round axis end at or above a value, and the step of its ticks.
struct Axis {
    double end;
    double step;
};

Axis AxisRange(double value) {
    if (value <= 0) return {1, 0.2};
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0}) {
        const double end = std::ceil(value / (step * magnitude)) * step * magnitude;
        if (end / (step * magnitude) <= 8) return {end, step * magnitude};
    }
    return {std::ceil(value / magnitude) * magnitude, magnitude};
}

// 250k, 1.5M: a tick label of the orders axis.
std::string OrdersLabel(double orders) {
    char label[32];
    if (orders >= 1e6) {
        std::snprintf(label, sizeof label, "%gM", orders / 1e6);
    } else if (orders >= 1e3) {
        std::snprintf(label, sizeof label, "%gk", orders / 1e3);
    } else {
        std::snprintf(label, sizeof label, "%g", orders);
    }
    return label;
}

// The plot of the results so far: tool and replay time against orders, one
// line for each number of combinations of each pair.
void WritePlot(const fs::path& file, const std::vector<Result>& results) {
    // By pair (the initial one first), then by number of combinations.
    std::map<std::pair<bool, long long>, std::vector<const Result*>> series;
    double maxOrders = 0, maxSeconds = 0;
    for (const Result& result : results) {
        series[{result.size.pair == "grid", result.size.combinations}].push_back(&result);
        maxOrders = std::max(maxOrders, static_cast<double>(result.size.orders));
        maxSeconds = std::max({maxSeconds, result.toolSeconds, result.replaySeconds});
    }
    const Axis xAxis = AxisRange(maxOrders);
    const Axis yAxis = AxisRange(maxSeconds);
    constexpr double left = 70, top = 40, width = 520, height = 340;
    auto x = [&](double orders) { return left + orders / xAxis.end * width; };
    auto y = [&](double seconds) { return top + height - seconds / yAxis.end * height; };
    const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

    std::ofstream out(file, std::ios::trunc);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"440\" font-family=\"sans-serif\" "
           "font-size=\"12\">\n<rect width=\"800\" height=\"440\" fill=\"white\"/>\n"
        << "<text x=\"" << left << "\" y=\"22\" font-size=\"14\">Whole upgrade: time against orders "
        << "(solid: tool, dashed: replay through SQLite)</text>\n";
    for (double tick = 0; tick <= xAxis.end + xAxis.step / 2; tick += xAxis.step) {
        out << "<line x1=\"" << x(tick) << "\" y1=\"" << top << "\" x2=\"" << x(tick) << "\" y2=\"" << top + height
            << "\" stroke=\"#ddd\"/>\n<text x=\"" << x(tick) << "\" y=\"" << top + height + 16
            << "\" text-anchor=\"middle\">" << OrdersLabel(tick) << "</text>\n";
    }
    for (double tick = 0; tick <= yAxis.end + yAxis.step / 2; tick += yAxis.step) {
        out << "<line x1=\"" << left << "\" y1=\"" << y(tick) << "\" x2=\"" << left + width << "\" y2=\"" << y(tick)
            << "\" stroke=\"#ddd\"/>\n<text x=\"" << left - 6 << "\" y=\"" << y(tick) + 4
            << "\" text-anchor=\"end\">" << tick << "</text>\n";
    }
    out << "<text x=\"" << left + width / 2 << "\" y=\"" << top + height + 36
        << "\" text-anchor=\"middle\">orders</text>\n<text x=\"18\" y=\"" << top + height / 2
        << "\" transform=\"rotate(-90 18 " << top + height / 2 << ")\" text-anchor=\"middle\">seconds</text>\n";
    size_t index = 0;
    for (auto& [key, points] : series) {
        std::sort(points.begin(), points.end(),
                  [](const Result* a, const Result* b) { return a->size.orders < b->size.orders; });
        const char* colour = colours[index % std::size(colours)];
        for (const bool tool : {true, false}) {
            out << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\""
                << (tool ? "" : " stroke-dasharray=\"6 4\"") << " points=\"";
            for (const Result* point : points) {
                out << x(static_cast<double>(point->size.orders)) << ','
                    << y(tool ? point->toolSeconds : point->replaySeconds) << ' ';
            }
            out << "\"/>\n";
            for (const Result* point : points) {
                out << "<circle cx=\"" << x(static_cast<double>(point->size.orders)) << "\" cy=\""
                    << y(tool ? point->toolSeconds : point->replaySeconds) << "\" r=\"3.5\" fill=\""
                    << (tool ? colour : "white") << "\" stroke=\"" << colour << "\"/>\n";
            }
        }
        const double legendY = top + 10 + 20 * static_cast<double>(index);
        out << "<line x1=\"" << left + width + 20 << "\" y1=\"" << legendY << "\" x2=\"" << left + width + 45
            << "\" y2=\"" << legendY << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/>\n<text x=\""
            << left + width + 50 << "\" y=\"" << legendY + 4 << "\">" << key.second << " combinations"
            << (key.first ? " (grid)" : "") << "</text>\n";
        ++index;
    }
    out << "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FIXTURES_DIR WORK_DIR [ORDERSxCOMBINATIONS[:grid] ...]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path fixtures = fs::absolute(argv[1]);
        const fs::path work = fs::absolute(argv[2]);
        std::vector<std::string> names(argv + 3, argv + argc);
        if (names.empty()) names = {"100000x50", "100000x500", "1000000x50", "1000000x500", "100000x5000"};
        std::vector<Size> sizes;
        for (const std::string& name : names) sizes.push_back(ParseSize(name));
        fs::create_directories(work);
        // Each row is printed, and the plot redrawn, as soon as it is
        // measured: a long run that is stopped keeps what it measured.
        PrintHeader();
        std::vector<Result> results;
        for (const Size& size : sizes) {
            results.push_back(Measure(fixtures, work, size));
            PrintRow(results.back());
            WritePlot(work / "results.svg", results);
        }
        PrintForms(results);
        std::printf("\nLoad averages (1, 5, 15 min) at the end: %s\n", LoadAverages().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_run: %s\n", error.what());
        return 1;
    }
    return 0;
}
