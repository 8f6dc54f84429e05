#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace upgrade {
namespace {

// The process's standard streams, unbuffered, so that each write reaches its
// stream at once or is lost there, never later or twice; each write is
// flushed as well, as a C runtime may buffer an unbuffered stream that goes
// to a file.
class StandardStreamWriter final : public StreamWriter {
public:
    StandardStreamWriter() {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    bool Write(ConsoleStream stream, std::string_view bytes) override {
        std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fflush(file) == 0 && written;
    }
};

StandardStreamWriter standardStreamWriter;
ConsoleStreams standardStreams(standardStreamWriter, {});
ConsoleSink* current = &standardStreams;

// The text printf writes, measured first and never cut.
std::string Formatted(const char* format, va_list args) {
    va_list measuring;
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

std::string Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Formatted(format, args);
    va_end(args);
    return text;
}

}  // namespace

void ConsoleStreams::Put(ConsoleStream stream, std::string_view bytes) {
    if (bytes.empty()) return;
    // A write the stream refuses (its reader gone, a full disk) is dropped:
    // the console must not change the run, and the run log keeps the bytes.
    if (!writer_.Write(stream, bytes)) ++lost_;
    (stream == ConsoleStream::Error ? errorAtLineStart_ : outputAtLineStart_) = bytes.back() == '\n';
    lastWritten_ = stream;
}

bool ConsoleStreams::AtLineStart() const {
    if (!targets_.joined) return errorAtLineStart_;
    return lastWritten_ == ConsoleStream::Error ? errorAtLineStart_ : outputAtLineStart_;
}

void ConsoleStreams::EraseProgress() {
    if (progressDrawn_.empty()) return;
    // Not Put: the line was never part of what the console holds.
    std::string blanks(progressDrawn_.size() + 2, ' ');
    blanks.front() = '\r';
    blanks.back() = '\r';
    if (!writer_.Write(ConsoleStream::Error, blanks)) ++lost_;
    progressDrawn_.clear();
}

void ConsoleStreams::Write(ConsoleStream stream, std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    EraseProgress();
    Put(stream, bytes);
}

void ConsoleStreams::WriteLine(std::string_view line) {
    if (line.empty()) return;
    const std::lock_guard lock(mutex_);
    EraseProgress();
    if (!AtLineStart() && !line.starts_with('\n')) Put(ConsoleStream::Error, "\n");
    Put(ConsoleStream::Error, line);
}

void ConsoleStreams::ShowProgress(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (!targets_.errorIsConsole || line == progressDrawn_) return;
    EraseProgress();
    if (line.empty()) return;
    // Drawn over a line the console holds, it would hide it, and its blanks
    // would erase it.
    if (!AtLineStart()) Put(ConsoleStream::Error, "\n");
    if (!writer_.Write(ConsoleStream::Error, line)) ++lost_;
    progressDrawn_ = line;
}

void ConsoleStreams::WriteProgressLine(std::string_view line) {
    if (ErrorIsConsole()) return;
    WriteLine(line);
}

void ConsoleStreams::SetTargets(StreamTargets targets) {
    const std::lock_guard lock(mutex_);
    targets_ = targets;
}

bool ConsoleStreams::ErrorIsConsole() {
    const std::lock_guard lock(mutex_);
    return targets_.errorIsConsole;
}

int ConsoleStreams::Lost() {
    const std::lock_guard lock(mutex_);
    return lost_;
}

ConsoleStreams& StandardStreams() { return standardStreams; }

int LostConsoleWrites() { return standardStreams.Lost(); }

ConsoleSink& SwapConsoleSink(ConsoleSink& sink) {
    ConsoleSink& replaced = *current;
    current = &sink;
    return replaced;
}

std::string ReportText(ReportFormat reportFormat, const char* statement) {
    return Formatted(reportFormat.format, statement);
}

void PrintMessage(std::string_view message) { current->Write(ConsoleStream::Output, message); }

void PrintFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    current->Write(ConsoleStream::Output, text);
}

void PrintError(std::string_view lines) { current->WriteLine(lines); }

void ShowProgress(std::string_view line) { current->ShowProgress(line); }

void PrintProgressLine(std::string_view line) { current->WriteProgressLine(line); }

void PrintErrorRecordedInFull(std::string_view shown, std::string_view recorded) {
    current->WriteShownAndRecorded(ConsoleStream::Error, shown, recorded);
}

std::string ConsoleRecordName() { return current->RecordName(); }

void FlushConsole() { current->Flush(); }

}  // namespace upgrade
