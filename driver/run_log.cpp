#include "driver/run_log.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace upgrade {
namespace {

// "[<date and time>] dbupgrade <version> started: <command line>"
// "[<date and time>] dbupgrade ended with exit status <status>[: <summary>]"
constexpr std::string_view kStarted = " started: ";
constexpr std::string_view kEnded = "dbupgrade ended with exit status ";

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
bool LogEndsAtLineStart() {
    std::ifstream log(kRunLogFile, std::ios::binary | std::ios::ate);
    if (!log || log.tellg() <= 0) return true;
    log.seekg(-1, std::ios::end);
    return log.get() == '\n';
}

// What a line of the log records: `dateTime` and the kind of line, or nothing.
struct LogLine {
    std::string dateTime;
    bool started = false;
    int exitStatus = 0;
};

std::optional<LogLine> ReadLogLine(const std::string& line) {
    constexpr size_t kDateTimeLength = 19;
    if (line.size() < kDateTimeLength + 3 || line[0] != '[' || line.compare(kDateTimeLength + 1, 2, "] ") != 0) {
        return std::nullopt;
    }
    LogLine read{line.substr(1, kDateTimeLength)};
    const std::string_view text = std::string_view(line).substr(kDateTimeLength + 3);
    if (text.rfind("dbupgrade ", 0) == 0 && text.find(kStarted) != std::string_view::npos) {
        read.started = true;
        return read;
    }
    if (text.rfind(kEnded, 0) == 0) {
        read.exitStatus = std::atoi(std::string(text.substr(kEnded.size())).c_str());
        return read;
    }
    return std::nullopt;
}

}  // namespace

RunLog::RunLog(int argumentCount, const char* const* arguments) : console_(SwapConsoleSink(*this)) {
    const bool atLineStart = LogEndsAtLineStart();
    errno = 0;
    file_.open(kRunLogFile, std::ios::app);
    if (!file_.is_open()) {
        GiveUp(errno);
        return;
    }
    std::string header = atLineStart ? "" : "\n";
    header += Stamped(platform::LocalDateTime(), std::string("dbupgrade ") + DBUPGRADE_VERSION + std::string(kStarted) +
                                                     CommandLineText(argumentCount, arguments));
    Append(header);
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
    closing += Stamped(platform::LocalDateTime(), std::string(kEnded) + std::to_string(exitStatus) +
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
    std::string message = std::string("dbupgrade: cannot write the run log ") + kRunLogFile;
    if (error != 0) message += " (" + std::generic_category().message(error) + ")";
    console_.Write(ConsoleStream::Error, message + "; the run goes on without it\n");
}

std::optional<LastRun> ReadLastRun() {
    std::error_code error;
    const std::filesystem::file_status file = std::filesystem::status(kRunLogFile, error);
    if (file.type() == std::filesystem::file_type::not_found) return LastRun{};
    // Only a plain file: a device or a directory in its place gives no record.
    if (file.type() != std::filesystem::file_type::regular) return std::nullopt;
    std::ifstream log(kRunLogFile);
    if (!log) return std::nullopt;
    LastRun last;
    for (std::string line; std::getline(log, line);) {
        const std::optional<LogLine> read = ReadLogLine(line);
        if (!read) continue;
        if (read->started) {
            last = {read->dateTime, false, 0};
        } else if (!last.started.empty()) {
            last.finished = true;
            last.exitStatus = read->exitStatus;
        }
    }
    if (log.bad()) return std::nullopt;
    return last;
}

}  // namespace upgrade
