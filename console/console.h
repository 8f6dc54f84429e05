// Console output of the tool: GBK bytes, unconverted, through one sink. By
// default the sink is standard output and standard error; the run log puts a
// sink in front that also records the bytes, and tests put one that captures
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Prints `statement` in `reportFormat`, for its "%s"; a percent sign inside
// the statement is printed as it stands. A silent report format prints
// nothing.
void PrintReport(ReportFormat reportFormat, const char* statement);

// Prints a fixed message as it stands.
void PrintMessage(std::string_view message);

// Prints a printf-style format with its arguments.
void PrintFormatted(const char* format, ...) UPGRADE_PRINTF_FORMAT(1, 2);

// Prints a message as it stands on standard error.
void PrintError(std::string_view message);

// Flushes the console: what was printed shows now.
void FlushConsole();

// A statement whose failure was reported, with the step it belongs to;
// none outside the steps (a chain's version set-up or stamp).
struct ReportedStatement {
    std::optional<int> step;
    std::string text;
};

// While an object lives, every report printed is also recorded, under the
// step last named by `ReportingStep`: a run's verdict classifies them. A
// report held and dropped with its step was not printed and is not recorded.
class ReportedStatements {
public:
    ReportedStatements();
    ~ReportedStatements();
    ReportedStatements(const ReportedStatements&) = delete;
    ReportedStatements& operator=(const ReportedStatements&) = delete;

    const std::vector<ReportedStatement>& statements() const { return statements_; }

private:
    friend void ReportingStep(std::optional<int> step);
    friend void PrintReport(ReportFormat reportFormat, const char* statement);
    friend class HeldReports;
    std::vector<ReportedStatement> statements_;
    std::optional<int> step_;
};

// Names the step whose reports follow, or none after the steps.
void ReportingStep(std::optional<int> step);

// While an object lives, reports are held back instead of printed, so that a
// step's reports come out only once its transaction has been committed.
// `Print` prints what was held, in order; whatever is still held when the
// object goes is dropped.
class HeldReports {
public:
    HeldReports();
    ~HeldReports();
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    void Print();

private:
    friend void PrintReport(ReportFormat reportFormat, const char* statement);
    std::string reports_;
    std::vector<ReportedStatement> statements_;
};

}  // namespace upgrade
