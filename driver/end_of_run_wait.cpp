#include "driver/end_of_run_wait.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/messages.h"
#include "driver/exit_status.h"

namespace upgrade {
namespace {

// The programs that start a program and then read its exit status or show
// nobody its window: command interpreters, script hosts, the task
// scheduler's hosts and the service control manager; and start.exe, which
// runs the start command of Wine's cmd.
constexpr const char* kUnattendedParents[] = {
    "cmd.exe",     "powershell.exe", "pwsh.exe",    "wscript.exe",  "cscript.exe",
    "taskeng.exe", "taskhostw.exe",  "svchost.exe", "services.exe", "start.exe",
};

bool StartedUnattended(const std::string& parentProgram) {
    std::string name = parentProgram;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kUnattendedParents), std::end(kUnattendedParents),
                       [&](const char* parent) { return name == parent; });
}

}  // namespace

EndOfRunWait EndOfRunWaitFor(const platform::ConsoleObservation& console, int exitStatus, bool noWait) {
    if (noWait || console.processes != 1 || !console.windowVisible || !console.inputIsConsole ||
        StartedUnattended(console.parentProgram)) {
        return EndOfRunWait::None;
    }
    return exitStatus == kExitDone ? EndOfRunWait::UntilKeyOrFifteenSeconds : EndOfRunWait::UntilKey;
}

bool NoWaitFromTheEnvironment() {
    const char* value = std::getenv("DBUPGRADE_NO_WAIT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void WaitBeforeTheWindowCloses(int exitStatus, bool noWait) {
    if (noWait) return;
    const EndOfRunWait wait = EndOfRunWaitFor(platform::ObserveConsole(), exitStatus, noWait);
    if (wait == EndOfRunWait::None) return;
    if (wait == EndOfRunWait::UntilKey) {
        PrintError(std::string("\n") + Text(Message::kPressAnyKeyToClose) + "\n");
        platform::WaitForKeyPress(std::nullopt);
    } else {
        PrintError(std::string("\n") + Text(Message::kWindowClosesSoon) + "\n");
        platform::WaitForKeyPress(15000);
    }
}

}  // namespace upgrade
