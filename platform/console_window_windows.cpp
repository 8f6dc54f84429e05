#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "platform/platform.h"

namespace platform {
namespace {

// The file name of the parent process's program, from the system's list of
// processes; empty when the parent is gone or the list cannot be had.
std::string ParentProgram() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    }
    std::wstring name;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent != 0; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) {
            name = entry.szExeFile;
            break;
        }
    }
    CloseHandle(snapshot);
    return NarrowName(std::filesystem::path(name).filename());
}

}  // namespace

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
    console.parentProgram = ParentProgram();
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
