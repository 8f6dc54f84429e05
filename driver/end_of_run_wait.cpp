#include "driver/end_of_run_wait.h"

#include "console/console.h"
#include "driver/exit_status.h"

namespace upgrade {

EndOfRunWait EndOfRunWaitFor(const platform::ConsoleObservation& console, int exitStatus) {
    if (console.processes != 1 || !console.windowVisible || !console.inputIsConsole) return EndOfRunWait::None;
    return exitStatus == kExitDone ? EndOfRunWait::UntilKeyOrFifteenSeconds : EndOfRunWait::UntilKey;
}

void WaitBeforeTheWindowCloses(int exitStatus) {
    const EndOfRunWait wait = EndOfRunWaitFor(platform::ObserveConsole(), exitStatus);
    if (wait == EndOfRunWait::None) return;
    if (wait == EndOfRunWait::UntilKey) {
        PrintError("\n按任意键关闭此窗口\n");
        platform::WaitForKeyPress(std::nullopt);
    } else {
        PrintError("\n窗口将在 15 秒后关闭,按任意键立即关闭\n");
        platform::WaitForKeyPress(15000);
    }
}

}  // namespace upgrade
