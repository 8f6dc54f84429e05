#include <windows.h>

#include "platform/platform.h"

namespace platform {

ConsoleObservation ObserveConsole() {
    ConsoleObservation console;
    // Two entries tell this process alone from more; with more, the count is
    // the whole list's all the same.
    DWORD processes[2];
    console.processes = GetConsoleProcessList(processes, 2);
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    const bool startedHidden = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
    console.windowVisible = GetConsoleWindow() != nullptr && !startedHidden;
    DWORD mode = 0;
    console.inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    return console;
}

void WaitForKeyPress(std::optional<unsigned> limitMilliseconds) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys typed during the run are no answer to the prompt.
    FlushConsoleInputBuffer(input);
    const ULONGLONG end = GetTickCount64() + limitMilliseconds.value_or(0);
    for (;;) {
        DWORD timeout = INFINITE;
        if (limitMilliseconds) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end) return;
            timeout = static_cast<DWORD>(end - now);
        }
        // Signalled while the input holds events: keys, and also focus,
        // mouse and window-size events, which are read and passed over.
        if (WaitForSingleObject(input, timeout) != WAIT_OBJECT_0) return;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputA(input, &record, 1, &read) || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

}  // namespace platform
