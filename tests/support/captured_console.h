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

    std::string output;  // standard output's bytes
    std::string errors;  // standard error's bytes
    std::string progress;  // the lines of the chains' starts and ends

private:
    upgrade::ConsoleSink& replaced_;
};

}  // namespace testing_db
