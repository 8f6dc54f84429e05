/*
 * Routes console text through one replaceable sink, initially the standard streams, so a swap
 * redirects messages, formatted reports and errors alike.
 */
#include "chains/common/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace upgrade {
namespace {

class StandardStreamSink final : public ConsoleSink {
public:
    void Write(ConsoleStream stream, std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stream == ConsoleStream::Error ? stderr : stdout);
    }
};

StandardStreamSink standardStreams;
ConsoleSink* current = &standardStreams;

}  // namespace

ConsoleSink& StandardStreams() { return standardStreams; }

// Only the address is kept, so `sink` must outlive its use; the returned sink lets the caller
// restore the previous one.
ConsoleSink& SwapConsoleSink(ConsoleSink& sink) {
    ConsoleSink& replaced = *current;
    current = &sink;
    return replaced;
}

void PrintReport(ReportFormat report, const char* statement) {
    if (report.format == nullptr) return;
    PrintFormatted(report.format, statement);
}

void PrintMessage(std::string_view message) { current->Write(ConsoleStream::Output, message); }

void PrintFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measuring;
    // The measuring pass uses up its argument list, so it gets a copy.
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // The extra byte holds the terminator: length 5 takes 6 bytes, and pop_back leaves 5. A failed
    // measurement ends as empty text.
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    current->Write(ConsoleStream::Output, text);
}

void PrintError(std::string_view message) { current->Write(ConsoleStream::Error, message); }

}  // namespace upgrade
