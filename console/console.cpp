#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace upgrade {
namespace {

class StandardStreamSink final : public ConsoleSink {
public:
    // Unbuffered, so that each write reaches its stream at once or is lost
    // there, never later or twice.
    StandardStreamSink() {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    // A write the stream refuses (its reader gone, a full disk) is dropped:
    // the console must not change the run, and the run log keeps the bytes.
    void Write(ConsoleStream stream, std::string_view bytes) override {
        std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) ++lost;
    }

    int lost = 0;
};

StandardStreamSink standardStreams;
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

ConsoleSink& StandardStreams() { return standardStreams; }

int LostConsoleWrites() { return standardStreams.lost; }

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

void PrintError(std::string_view message) { current->Write(ConsoleStream::Error, message); }

void PrintErrorRecordedInFull(std::string_view shown, std::string_view recorded) {
    current->WriteShownAndRecorded(ConsoleStream::Error, shown, recorded);
}

std::string ConsoleRecordName() { return current->RecordName(); }

void FlushConsole() { current->Flush(); }

}  // namespace upgrade
