#include "driver/run_log.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace upgrade {
namespace {

// "[<date and time>] dbupgrade <version> started: <command line>"
// "[<date and time>] dbupgrade <version> started in <directory>: <command line>"
// "[<date and time>] dbupgrade ended with exit status <status>[; <n> writes to the console were lost][: <summary>]"
constexpr std::string_view kStarted = " started: ";
// The header in the shared log: "... started in <working directory>: ...".
constexpr std::string_view kStartedIn = " started in ";
constexpr std::string_view kEnded = "dbupgrade ended with exit status ";

// The system's reason in parentheses, after the file it concerns.
std::string ReasonText(int error) {
    return error != 0 ? " (" + std::generic_category().message(error) + ")" : std::string();
}

std::string Stamped(const std::string& dateTime, const std::string& text) { return "[" + dateTime + "] " + text + "\n"; }

// The arguments as their bytes, each quoted when it is empty or holds a blank.
std::string CommandLineText(int argumentCount, const char* const* arguments) {
    std::string text;
    for (int i = 0; i < argumentCount; ++i) {
        const std::string_view argument = arguments[i];
        const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
        if (i > 0) text += ' ';
        if (quoted) text += '"';
        text += argument;
        if (quoted) text += '"';
    }
    return text;
}

// Whether the log is empty, missing or ends with a line end: a killed run
// can have left it in the middle of a line.
bool LogEndsAtLineStart(const std::filesystem::path& file) {
    std::ifstream log(file, std::ios::binary | std::ios::ate);
    if (!log || log.tellg() <= 0) return true;
    log.seekg(-1, std::ios::end);
    return log.get() == '\n';
}

// What a line of the log records: `dateTime` and the kind of line, or nothing.
struct LogLine {
    enum class Kind { Started, StartedElsewhere, Ended };
    std::string dateTime;
    Kind kind = Kind::Started;
    int exitStatus = 0;
};

// `directory`: in the shared log, the working directory whose runs count;
// a header of another directory's run is StartedElsewhere.
std::optional<LogLine> ReadLogLine(const std::string& line, const std::string* directory) {
    constexpr size_t kDateTimeLength = 19;
    if (line.size() < kDateTimeLength + 3 || line[0] != '[' || line.compare(kDateTimeLength + 1, 2, "] ") != 0) {
        return std::nullopt;
    }
    LogLine read{line.substr(1, kDateTimeLength)};
    const std::string_view text = std::string_view(line).substr(kDateTimeLength + 3);
    if (text.rfind(kEnded, 0) == 0) {
        read.kind = LogLine::Kind::Ended;
        read.exitStatus = std::atoi(std::string(text.substr(kEnded.size())).c_str());
        return read;
    }
    if (text.rfind("dbupgrade ", 0) != 0) return std::nullopt;
    if (directory == nullptr) {
        if (text.find(kStarted) == std::string_view::npos) return std::nullopt;
        return read;
    }
    const size_t in = text.find(kStartedIn);
    if (in == std::string_view::npos) return std::nullopt;
    if (!text.substr(in + kStartedIn.size()).starts_with(*directory + ": ")) {
        read.kind = LogLine::Kind::StartedElsewhere;
    }
    return read;
}

// The last run that `file` records (of `directory` alone, when given); a run
// without a record when there is no such file.
std::optional<LastRun> ReadLastRunIn(const std::filesystem::path& file, const std::string* directory) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return LastRun{};
    // Only a plain file: a device or a directory in its place gives no record.
    if (status.type() != std::filesystem::file_type::regular) return std::nullopt;
    std::ifstream log(file);
    if (!log) return std::nullopt;
    LastRun last;
    bool lastRunsOn = false;
    for (std::string line; std::getline(log, line);) {
        const std::optional<LogLine> read = ReadLogLine(line, directory);
        if (!read) continue;
        switch (read->kind) {
            case LogLine::Kind::Started:
                last = {kRunLogFile, read->dateTime, false, 0};
                lastRunsOn = true;
                break;
            case LogLine::Kind::StartedElsewhere:
                lastRunsOn = false;
                break;
            case LogLine::Kind::Ended:
                if (lastRunsOn) {
                    last.finished = true;
                    last.exitStatus = read->exitStatus;
                }
                break;
        }
    }
    if (log.bad()) return std::nullopt;
    return last;
}

}  // namespace

RunLog::RunLog(int argumentCount, const char* const* arguments) : console_(SwapConsoleSink(*this)) {
    const std::string started = std::string("dbupgrade ") + DBUPGRADE_VERSION + " started";
    const std::string commandLine = CommandLineText(argumentCount, arguments);
    const std::string ownFailure = Start(kRunLogFile, started + ": " + commandLine);
    if (ownFailure.empty()) return;
    // One file there serves every client directory: its header names this one.
    const std::filesystem::path shared = SharedRunLogFile();
    name_ = platform::NarrowName(shared);
    const std::string sharedFailure =
        Start(shared, started + " in " + platform::WorkingDirectory() + ": " + commandLine);
    const std::string cannot = std::string("dbupgrade: cannot write the run log ") + kRunLogFile + ownFailure;
    if (sharedFailure.empty()) {
        Write(ConsoleStream::Error, cannot + "; it goes to " + name_ + "\n");
        return;
    }
    console_.Write(ConsoleStream::Error,
                   cannot + " nor " + name_ + sharedFailure + "; the run goes on without it\n");
}

std::string RunLog::Start(const std::filesystem::path& file, const std::string& header) {
    const bool atLineStart = LogEndsAtLineStart(file);
    errno = 0;
    file_.open(file, std::ios::app);
    if (file_.is_open()) {
        std::string line = atLineStart ? "" : "\n";
        line += Stamped(platform::LocalDateTime(), header);
        errno = 0;
        file_.write(line.data(), static_cast<std::streamsize>(line.size()));
        file_.flush();
        if (file_) return {};
    }
    const int error = errno;
    file_.close();
    file_.clear();
    return ReasonText(error);
}

RunLog::~RunLog() { SwapConsoleSink(console_); }

void RunLog::Write(ConsoleStream stream, std::string_view bytes) {
    console_.Write(stream, bytes);
    if (bytes.empty()) return;
    Append(bytes);
    atLineStart_ = bytes.back() == '\n';
}

void RunLog::Finish(int exitStatus, const std::string& summary) {
    std::string closing = atLineStart_ ? "" : "\n";
    const int lost = LostConsoleWrites();
    const std::string lostText =
        lost == 1 ? "; 1 write to the console was lost"
                  : lost > 1 ? "; " + std::to_string(lost) + " writes to the console were lost" : "";
    closing += Stamped(platform::LocalDateTime(), std::string(kEnded) + std::to_string(exitStatus) + lostText +
                                                      (summary.empty() ? "" : ": " + summary));
    Append(closing);
    file_.close();
}

void RunLog::Append(std::string_view bytes) {
    if (!file_.is_open()) return;
    errno = 0;
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    if (!file_) GiveUp(errno);
}

void RunLog::GiveUp(int error) {
    file_.close();
    console_.Write(ConsoleStream::Error, "dbupgrade: cannot write the run log " + name_ + ReasonText(error) +
                                             "; the run goes on without it\n");
}

std::filesystem::path SharedRunLogFile() { return platform::TemporaryDirectory() / kRunLogFile; }

std::optional<LastRun> ReadLastRun() {
    std::optional<LastRun> own = ReadLastRunIn(kRunLogFile, nullptr);
    const std::string directory = platform::WorkingDirectory();
    const std::filesystem::path sharedFile = SharedRunLogFile();
    std::optional<LastRun> shared = ReadLastRunIn(sharedFile, &directory);
    // A run writes to the shared log only when it cannot write its own: the
    // newer of the two records is the last run.
    if (shared && !shared->started.empty() && (!own || shared->started > own->started)) {
        shared->log = platform::NarrowName(sharedFile);
        return shared;
    }
    return own;
}

}  // namespace upgrade
