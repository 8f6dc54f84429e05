// The tool's console output captured in memory for as long as the object
// lives, in place of standard output and standard error.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace testing_db {

class CapturedConsole final : public upgrade::ConsoleSink {
public:
    CapturedConsole() : replaced_(upgrade::SwapConsoleSink(*this)) {}
    ~CapturedConsole() { upgrade::SwapConsoleSink(replaced_); }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    void Write(upgrade::ConsoleStream stream, std::string_view bytes) override {
        (stream == upgrade::ConsoleStream::Error ? errors : output).append(bytes);
    }
    // Kept apart, so that what else a run prints reads as it did without.
    void WriteProgressLine(std::string_view line) override { progress.append(line); }

    // As a run log named `recordName` does, when it is not empty: what is
    // shown goes to `errors`, the whole to `recorded`.
    void WriteShownAndRecorded(upgrade::ConsoleStream stream, std::string_view shown,
                               std::string_view recorded) override {
        Write(stream, shown);
        this->recorded.append(recorded);
    }
    std::string RecordName() const override { return recordName; }

    std::string output;  // standard output's bytes
    std::string errors;  // standard error's bytes
    std::string progress;  // the lines of the chains' starts and ends
    std::string recordName;
    std::string recorded;  // what a run log would record of what was shown in part

private:
    upgrade::ConsoleSink& replaced_;
};

}  // namespace testing_db
