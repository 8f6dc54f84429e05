#include "driver/run_log.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "console/messages.h"
#include "driver/library_binding.h"
#include "driver/sha256.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// The log is a text file of the system's: its lines end as the console's
// text mode ends them there.
std::string WithSystemLineEnds(std::string_view bytes) {
    std::string written;
    written.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\n') {
            written += platform::kLineEnd;
        } else {
            written += c;
        }
    }
    return written;
}

// Each after kRecordMark:
// "[<date and time>] dbupgrade <version> (<bits>-bit, <system>, computer <name>) started: <command line>"
// "[<date and time>] dbupgrade <version> (..., folder <key>) started in <directory>: <command line>"
// "[<date and time>] dbupgrade ended with exit status <status>[; <n> writes to the console were lost][: <summary>]"
constexpr std::string_view kStarted = " started: ";
// The header in the shared log: "..., folder <key>) started in <working
// directory>: ..."; older builds wrote no key.
constexpr std::string_view kStartedIn = " started in ";
constexpr std::string_view kFolderKey = ", folder ";
constexpr size_t kFolderKeyLength = 16;
constexpr std::string_view kEnded = "dbupgrade ended with exit status ";

// A record line's bytes are read in pieces of this size, and a line longer
// than kLongestLine is passed over, so that a huge or sparse log costs no
// more than kLastRunSearched.
constexpr size_t kReadPiece = size_t{64} << 10;
constexpr size_t kLongestLine = size_t{64} << 10;

std::string Stamped(const std::string& dateTime, const std::string& text) {
    return kRecordMark + ("[" + dateTime + "] " + text + "\n");
}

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

// Whether the open log is empty or ends with a line end: a killed run can
// have left it in the middle of a line.
bool LogEndsAtLineStart(platform::FileSystem& files, const std::filesystem::path& file) {
    const platform::Opened opened = files.OpenToRead(file);
    if (opened.handle < 0) return true;
    const OpenFile log(files, opened.handle);
    const uint64_t size = files.StatusOf(log.handle()).size;
    char last = '\n';
    if (size > 0) files.ReadAt(log.handle(), size - 1, &last, 1);
    return last == '\n';
}

// What a line of the log records: `dateTime` and the kind of line, or nothing.
struct LogLine {
    enum class Kind { Started, StartedElsewhere, Ended };
    std::string dateTime;
    Kind kind = Kind::Started;
    int exitStatus = 0;
    bool rehearsal = false;  // Started: the command line holds --check
    std::string summary = {};  // Ended: after the status and ": "
};

// Whether a header's command line, the program first, asks for a rehearsal.
bool AsksForARehearsal(std::string_view commandLine) {
    constexpr std::string_view kCheck = " --check";
    for (size_t at = commandLine.find(kCheck); at != std::string_view::npos; at = commandLine.find(kCheck, at + 1)) {
        const size_t end = at + kCheck.size();
        if (end == commandLine.size() || commandLine[end] == ' ') return true;
    }
    return false;
}

// The working directory whose runs count in the shared log.
struct RunsOf {
    std::string name;
    std::string key;
};

// The key a shared log's header gives before kStartedIn; empty when it has
// none.
std::string_view HeaderKey(std::string_view beforeStartedIn) {
    const size_t keyed = kFolderKey.size() + kFolderKeyLength + 1;
    if (beforeStartedIn.size() < keyed || !beforeStartedIn.ends_with(')')) return {};
    const std::string_view mark = beforeStartedIn.substr(beforeStartedIn.size() - keyed, kFolderKey.size());
    if (mark != kFolderKey) return {};
    return beforeStartedIn.substr(beforeStartedIn.size() - kFolderKeyLength - 1, kFolderKeyLength);
}

// `directory`: in the shared log, the working directory whose runs count; a
// header of another directory's run is StartedElsewhere. A header with a key
// is this directory's by the key alone, one without by its name.
std::optional<LogLine> ReadLogLine(const std::string& line, const RunsOf* directory) {
    constexpr size_t kDateTimeLength = 19;
    if (line.size() < kDateTimeLength + 4 || line[0] != kRecordMark || line[1] != '[' ||
        line.compare(kDateTimeLength + 2, 2, "] ") != 0) {
        return std::nullopt;
    }
    LogLine read{line.substr(2, kDateTimeLength)};
    std::string_view text = std::string_view(line).substr(kDateTimeLength + 4);
    // The log's lines end as the system's text files do.
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.rfind(kEnded, 0) == 0) {
        read.kind = LogLine::Kind::Ended;
        read.exitStatus = std::atoi(std::string(text.substr(kEnded.size())).c_str());
        const size_t summary = text.find(": ", kEnded.size());
        if (summary != std::string_view::npos) read.summary = text.substr(summary + 2);
        return read;
    }
    if (text.rfind("dbupgrade ", 0) != 0) return std::nullopt;
    if (directory == nullptr) {
        const size_t started = text.find(kStarted);
        if (started == std::string_view::npos) return std::nullopt;
        read.rehearsal = AsksForARehearsal(text.substr(started + kStarted.size()));
        return read;
    }
    const size_t in = text.find(kStartedIn);
    if (in == std::string_view::npos) return std::nullopt;
    const std::string_view key = HeaderKey(text.substr(0, in));
    const std::string_view rest = text.substr(in + kStartedIn.size());
    const bool ours = key.empty() ? rest.starts_with(directory->name + ": ") : key == directory->key;
    if (!ours) read.kind = LogLine::Kind::StartedElsewhere;
    read.rehearsal = AsksForARehearsal(rest.substr(std::min(rest.size(), directory->name.size() + 2)));
    return read;
}

// The lines of the last `kLastRunSearched` bytes of the open file, the last
// first, each without its line end; `take` returns false to stop. A line cut
// by the bound or longer than kLongestLine is passed over. False when a read
// failed.
template <typename Take>
bool ReadLinesBackwards(platform::FileSystem& files, int handle, Take take) {
    const uint64_t size = files.StatusOf(handle).size;
    const uint64_t floor = size > kLastRunSearched ? size - kLastRunSearched : 0;
    std::string tail;  // the bytes after the last line end found, as read so far
    bool tailTooLong = false;
    std::string piece;
    for (uint64_t end = size; end > floor;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kReadPiece, end - floor));
        const uint64_t begin = end - count;
        piece.assign(count, '\0');
        for (size_t got = 0; got < count;) {
            const platform::ReadBytes read = files.ReadAt(handle, begin + got, piece.data() + got, count - got);
            if (!read.failure.empty()) return false;
            // The file shrank under us: what is there is all there is.
            if (read.count == 0) return true;
            got += read.count;
        }
        for (size_t lineEnd = piece.size(); lineEnd > 0;) {
            const size_t newline = piece.rfind('\n', lineEnd - 1);
            if (newline == std::string::npos) {
                if (!tailTooLong) tail.insert(0, piece, 0, lineEnd);
                break;
            }
            if (!tailTooLong) {
                tail.insert(0, piece, newline + 1, lineEnd - newline - 1);
                if (tail.size() <= kLongestLine && !take(tail)) return true;
            }
            tail.clear();
            tailTooLong = false;
            lineEnd = newline;
            // The line before the first line end of the piece goes on in the next.
            if (newline == 0) break;
        }
        if (tail.size() > kLongestLine) {
            tail.clear();
            tailTooLong = true;
        }
        end = begin;
    }
    if (floor == 0 && !tailTooLong && tail.size() <= kLongestLine) take(tail);
    return true;
}

// Whether a run of `header` is one of `which`.
bool Counts(const LogLine& header, LoggedRuns which) {
    switch (which) {
        case LoggedRuns::All:
            return true;
        case LoggedRuns::ButRehearsals:
            return !header.rehearsal;
        case LoggedRuns::Rehearsals:
            return header.rehearsal;
    }
    return true;
}

// The last run of `which` that `file` records (of `directory` alone, when
// given); a run without a record when there is no such file. `trusted`:
// whether a log of that owner is read at all.
template <typename Trusted>
std::optional<LastRun> ReadLastRunIn(platform::FileSystem& files, const std::filesystem::path& file,
                                     const RunsOf* directory, LoggedRuns which, Trusted trusted) {
    const platform::Opened opened = files.OpenToRead(file);
    if (opened.handle < 0) {
        if (files.Status(file).kind == platform::EntryStatus::Kind::Missing) return LastRun{};
        return std::nullopt;
    }
    const OpenFile log(files, opened.handle);
    if (!trusted(files.StatusOf(log.handle()))) return std::nullopt;
    LastRun last;
    // The latest closing line after the run's header, as met going back.
    std::optional<LogLine> ended;
    const bool read = ReadLinesBackwards(files, log.handle(), [&](const std::string& line) {
        const std::optional<LogLine> record = ReadLogLine(line, directory);
        if (!record) return true;
        switch (record->kind) {
            case LogLine::Kind::Started:
                if (!Counts(*record, which)) {
                    ended.reset();
                    return true;
                }
                last = {kRunLogFile, record->dateTime, ended.has_value(), ended ? ended->exitStatus : 0,
                        ended ? ended->summary : std::string()};
                return false;
            case LogLine::Kind::StartedElsewhere:
                ended.reset();
                return true;
            case LogLine::Kind::Ended:
                if (!ended) ended = *record;
                return true;
        }
        return true;
    });
    if (!read) return std::nullopt;
    return last;
}

}  // namespace

RunLog::RunLog(int argumentCount, const char* const* arguments)
    : console_(SwapConsoleSink(*this)), files_(platform::SystemFileSystem()) {
    const std::string program = std::string("dbupgrade ") + DBUPGRADE_VERSION + " (" + std::to_string(kToolBits) +
                                "-bit, " + platform::SystemVersion() + ", computer " + platform::ComputerName();
    const std::string commandLine = CommandLineText(argumentCount, arguments);
    const std::string ownFailure = Start(kRunLogFile, program + ") started: " + commandLine, false);
    if (ownFailure.empty()) return;
    // One file there serves every client directory: its header names this one.
    const std::filesystem::path shared = SharedRunLogFile();
    name_ = platform::NarrowName(shared);
    const std::string keyed = program + std::string(kFolderKey) + WorkingDirectoryKey() + ")";
    const std::string sharedFailure =
        Start(shared, keyed + std::string(kStartedIn) + platform::WorkingDirectory() + ": " + commandLine, true);
    if (sharedFailure.empty()) {
        Write(ConsoleStream::Error, Text(Message::kRunLogGoesToShared, {kRunLogFile, ownFailure, name_}) + "\n");
        return;
    }
    console_.Write(ConsoleStream::Error,
                   Text(Message::kRunLogNowhere, {kRunLogFile, ownFailure, name_, sharedFailure}) + "\n");
}

std::string RunLog::Start(const std::filesystem::path& file, const std::string& header, bool shared) {
    platform::Opened opened = files_.OpenToAppend(file);
    bool created = false;
    if (opened.handle < 0 && files_.Status(file).kind == platform::EntryStatus::Kind::Missing) {
        opened = files_.CreateNew(file, kOwnFileMode);
        created = opened.handle >= 0;
    }
    if (opened.handle < 0) return opened.failure;
    log_.emplace(files_, opened.handle);
    // Another user's file would take this run's lines wherever its owner
    // wants them, or keep them from the runner.
    const platform::EntryStatus status = files_.StatusOf(log_->handle());
    if (shared ? status.owner != files_.Runner() : !OwnedByRunnerOrDirectoryOwner(files_, status)) {
        Close();
        return Text(Message::kItIsNotAFileOfYours);
    }
    // A root run's log is the folder owner's, for the owner's later runs.
    std::string failure = created && !shared ? GiveToDirectoryOwner(files_, file) : std::string();
    if (failure.empty()) {
        std::string line = LogEndsAtLineStart(files_, file) ? "" : "\n";
        line += Stamped(platform::LocalDateTime(), header);
        line = WithSystemLineEnds(line);
        failure = files_.Write(log_->handle(), line.data(), line.size());
    }
    if (failure.empty()) return {};
    Close();
    return failure;
}

RunLog::~RunLog() {
    Close();
    SwapConsoleSink(console_);
}

void RunLog::Write(ConsoleStream stream, std::string_view bytes) {
    if (!consoleMuted_) console_.Write(stream, bytes);
    if (bytes.empty()) return;
    Append(bytes);
    atLineStart_ = bytes.back() == '\n';
}

void RunLog::Note(const std::string& line) { AppendLine(line); }

std::string RunLog::UnmuteConsole() {
    consoleMuted_ = false;
    return std::exchange(lastMutedLine_, {});
}

void RunLog::WriteLine(std::string_view line) {
    if (consoleMuted_) {
        lastMutedLine_ = line;
    } else {
        console_.WriteLine(line);
    }
    AppendLine(line);
}

void RunLog::WriteProgressLine(std::string_view line) {
    if (!consoleMuted_) console_.WriteProgressLine(line);
    AppendLine(line);
}

void RunLog::AppendLine(std::string_view line) {
    if (line.empty()) return;
    if (!atLineStart_ && !line.starts_with('\n')) Append("\n");
    Append(line);
    atLineStart_ = line.back() == '\n';
}

void RunLog::WriteShownAndRecorded(ConsoleStream stream, std::string_view shown, std::string_view recorded) {
    if (stream == ConsoleStream::Error) {
        if (!consoleMuted_) console_.WriteLine(shown);
        AppendLine(recorded);
        return;
    }
    if (!consoleMuted_) console_.Write(stream, shown);
    if (recorded.empty()) return;
    Append(recorded);
    atLineStart_ = recorded.back() == '\n';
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
    Close();
}

void RunLog::Append(std::string_view bytes) {
    if (!log_) return;
    const std::string written = WithSystemLineEnds(bytes);
    const std::string failure = files_.Write(log_->handle(), written.data(), written.size());
    if (!failure.empty()) GiveUp(failure);
}

void RunLog::GiveUp(const std::string& failure) {
    Close();
    console_.Write(ConsoleStream::Error, Text(Message::kRunLogGivenUp, {name_, failure}) + "\n");
}

void RunLog::Close() { log_.reset(); }

std::filesystem::path SharedRunLogFile() {
    return platform::TemporaryDirectory() / platform::PerUserFileName("dbupgrade", ".log");
}

std::string WorkingDirectoryKey() {
    const std::string name = platform::WorkingDirectoryIdentity();
    Sha256 digest;
    digest.Update(name.data(), name.size());
    return digest.FinishHex().substr(0, kFolderKeyLength);
}

std::optional<LastRun> ReadLastRun(LoggedRuns which) {
    platform::FileSystem& files = platform::SystemFileSystem();
    std::optional<LastRun> own =
        ReadLastRunIn(files, kRunLogFile, nullptr, which, [&](const platform::EntryStatus& owner) {
            return OwnedByRunnerOrDirectoryOwner(files, owner);
        });
    const RunsOf directory{platform::WorkingDirectory(), WorkingDirectoryKey()};
    const std::filesystem::path sharedFile = SharedRunLogFile();
    std::optional<LastRun> shared =
        ReadLastRunIn(files, sharedFile, &directory, which,
                      [&](const platform::EntryStatus& owner) { return owner.owner == files.Runner(); });
    // A run writes to the shared log only when it cannot write its own: the
    // newer of the two records is the last run.
    if (shared && !shared->started.empty() && (!own || shared->started > own->started)) {
        shared->log = platform::NarrowName(sharedFile);
        return shared;
    }
    return own;
}

}  // namespace upgrade
