// Console output of the tool: GBK bytes, unconverted, through one sink. By
// default the sink is standard output and standard error; the run log puts a
// sink in front that also records the bytes, and tests put one that captures
// them.
#pragma once

#include <mutex>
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
    // A line of the tool's own on standard error (`line` holds its line
    // end): where the console does not stand at the start of a line, it is
    // led by a line break, unless `line` begins with one.
    virtual void WriteLine(std::string_view line) { Write(ConsoleStream::Error, line); }
    // How a chain goes, as one line rewritten in place where standard error
    // is a console, never recorded; empty takes the line away. Safe to call
    // from another thread than the one that writes.
    virtual void ShowProgress(std::string_view /*line*/) {}
    // A line of a chain's start or end: a line of the tool's own where
    // standard error is not a console, and in the run log.
    virtual void WriteProgressLine(std::string_view line) { WriteLine(line); }
    // Shows `shown` where a sink that keeps a record (the run log) records
    // `recorded`, the whole of which `shown` is a part; one without a record
    // shows `shown`.
    virtual void WriteShownAndRecorded(ConsoleStream stream, std::string_view shown, std::string_view recorded) {
        static_cast<void>(recorded);
        if (stream == ConsoleStream::Error) {
            WriteLine(shown);
        } else {
            Write(stream, shown);
        }
    }
    // The record the bytes also go to, as messages name it; empty when none.
    virtual std::string RecordName() const { return {}; }

protected:
    ~ConsoleSink() = default;
};

// Where the bytes of ConsoleStreams end up: the standard streams, or a
// test's record of them.
class StreamWriter {
public:
    // Writes and flushes; false when the stream refused the bytes.
    virtual bool Write(ConsoleStream stream, std::string_view bytes) = 0;

protected:
    ~StreamWriter() = default;
};

// What the standard streams are connected to.
struct StreamTargets {
    // Both go to one console, file or pipe, so that their bytes meet there.
    bool joined = false;
    // Standard error is a console: a line there can be rewritten in place.
    bool errorIsConsole = false;
};

// The console itself: both streams with where their lines stand, and the
// progress line. The console stands at the start of a line when the last
// byte written to either stream (to standard error alone, when the streams
// do not meet) was a line end, or nothing was written. On a console the
// progress line is drawn on a line of its own and erased (carriage return,
// blanks, carriage return: no escape sequences, which older consoles lack)
// before anything else is written; the next ShowProgress draws it again.
// Every write is flushed at once, so that what was written stands in order
// in a file both streams go to and nothing waits in a buffer at an
// interrupt.
class ConsoleStreams final : public ConsoleSink {
public:
    ConsoleStreams(StreamWriter& writer, StreamTargets targets) : writer_(writer), targets_(targets) {}

    void Write(ConsoleStream stream, std::string_view bytes) override;
    void WriteLine(std::string_view line) override;
    void ShowProgress(std::string_view line) override;
    void WriteProgressLine(std::string_view line) override;

    void SetTargets(StreamTargets targets);
    bool ErrorIsConsole();
    // How many writes did not get through.
    int Lost();

private:
    // Each with mutex_ held.
    void Put(ConsoleStream stream, std::string_view bytes);
    bool AtLineStart() const;
    void EraseProgress();

    std::mutex mutex_;
    StreamWriter& writer_;
    StreamTargets targets_;
    bool outputAtLineStart_ = true;
    bool errorAtLineStart_ = true;
    ConsoleStream lastWritten_ = ConsoleStream::Output;
    std::string progressDrawn_;  // the progress line as it stands on the console
    int lost_ = 0;
};

// Standard output and standard error, unbuffered.
ConsoleStreams& StandardStreams();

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

// Prints lines of the tool's own on standard error, led by a line break
// where the console stands within a line (ConsoleSink::WriteLine).
void PrintError(std::string_view lines);

// The progress line and the progress lines of ConsoleSink.
void ShowProgress(std::string_view line);
void PrintProgressLine(std::string_view line);

// Prints `shown` on standard error where the run log records `recorded`.
void PrintErrorRecordedInFull(std::string_view shown, std::string_view recorded);

// The run log the console's bytes are recorded in, as messages name it;
// empty when there is none.
std::string ConsoleRecordName();

// Flushes the console: what was printed shows now.
void FlushConsole();

}  // namespace upgrade
