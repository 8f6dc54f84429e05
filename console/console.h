// Console output of the tool: GBK bytes, unconverted, through one sink. By
// default the sink is standard output and standard error; the run log puts a
// sink in front that also records the bytes, and tests put one that captures
// them.
#pragma once

#include <string>
#include <string_view>

#include "console/printf_format.h"
#include "console/report_format.h"

namespace upgrade {

enum class ConsoleStream { Output, Error };

// Where every byte the tool prints goes, in the order printed.
class ConsoleSink {
public:
    virtual void Write(ConsoleStream stream, std::string_view bytes) = 0;
    // Hands on what is buffered, so that it shows before a pause or before
    // what comes next on the other stream.
    virtual void Flush() {}
    // Shows `shown` where a sink that keeps a record (the run log) records
    // `recorded`, the whole of which `shown` is a part; one without a record
    // shows `shown`.
    virtual void WriteShownAndRecorded(ConsoleStream stream, std::string_view shown, std::string_view recorded) {
        static_cast<void>(recorded);
        Write(stream, shown);
    }
    // The record the bytes also go to, as messages name it; empty when none.
    virtual std::string RecordName() const { return {}; }

protected:
    ~ConsoleSink() = default;
};

// Standard output and standard error, unbuffered.
ConsoleSink& StandardStreams();

// How many writes to standard output and standard error did not get through.
int LostConsoleWrites();

// Makes `sink` the one all console output goes to; gives the sink it
// replaced, so that the caller can put it back.
ConsoleSink& SwapConsoleSink(ConsoleSink& sink);

// The report of a failed statement: `statement` in `reportFormat` (which is
// not silent), for its "%s"; a percent sign inside the statement stands as
// it is.
std::string ReportText(ReportFormat reportFormat, const char* statement);

// Prints a fixed message as it stands.
void PrintMessage(std::string_view message);

// Prints a printf-style format with its arguments.
void PrintFormatted(const char* format, ...) UPGRADE_PRINTF_FORMAT(1, 2);

// Prints a message as it stands on standard error.
void PrintError(std::string_view message);

// Prints `shown` on standard error where the run log records `recorded`.
void PrintErrorRecordedInFull(std::string_view shown, std::string_view recorded);

// The run log the console's bytes are recorded in, as messages name it;
// empty when there is none.
std::string ConsoleRecordName();

// Flushes the console: what was printed shows now.
void FlushConsole();

}  // namespace upgrade
