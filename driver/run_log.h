// The record of every upgrade run, appended to dbupgrade.log in the working
// directory: a header line with the local date and time, the tool's version
// and the command line; then every byte the run prints, in the order printed
// and flushed as printed, so that a killed run leaves what it had printed;
// then a closing line with the time and the exit status, and after a
// verdict both final versions and its first line. A console window
// opened from Explorer closes when the run ends; the record stays.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace upgrade {

inline constexpr char kRunLogFile[] = "dbupgrade.log";

// For as long as it lives, the log stands in front of the console sink and
// passes every byte on to it. When the file cannot be opened or written, the
// run goes on without it, and that is said once on standard error.
class RunLog final : public ConsoleSink {
public:
    // `arguments` are the whole command line, the program first.
    RunLog(int argumentCount, const char* const* arguments);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    void Write(ConsoleStream stream, std::string_view bytes) override;
    void Flush() override { console_.Flush(); }
    // Writes the closing line; `summary`, when not empty, follows the status.
    void Finish(int exitStatus, const std::string& summary);

private:
    void Append(std::string_view bytes);
    // Closes the log for good and says why on standard error.
    void GiveUp(int error);

    ConsoleSink& console_;
    std::ofstream file_;
    bool atLineStart_ = true;
};

struct LastRun {
    std::string started;  // the header's date and time; empty when no run is recorded
    bool finished = false;
    int exitStatus = 0;
};

// The last run recorded in dbupgrade.log; a run without a record when there
// is no log; nothing when the log cannot be read.
std::optional<LastRun> ReadLastRun();

}  // namespace upgrade
