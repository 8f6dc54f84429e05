#include <windows.h>

#include "console/console.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Both handles are on one file object, as "> out.txt 2>&1" makes them: they
// share its position, which moved through one shows through the other, and
// is put back. (Wine gives no file information for inherited standard
// handles, and a pipe has no position: two pipes count as two.)
bool SameFile(HANDLE first, HANDLE second) {
    if (GetFileType(first) != FILE_TYPE_DISK || GetFileType(second) != FILE_TYPE_DISK) return false;
    const LARGE_INTEGER here{};
    LARGE_INTEGER position{};
    if (SetFilePointerEx(first, here, &position, FILE_CURRENT) == 0) return false;
    LARGE_INTEGER moved = position;
    ++moved.QuadPart;
    if (SetFilePointerEx(first, moved, nullptr, FILE_BEGIN) == 0) return false;
    LARGE_INTEGER seen{};
    const bool read = SetFilePointerEx(second, here, &seen, FILE_CURRENT) != 0;
    SetFilePointerEx(first, position, nullptr, FILE_BEGIN);
    return read && seen.QuadPart == moved.QuadPart;
}

}  // namespace

// No stream to settle: Windows raises no signal for a pipe whose reader is
// gone, and the C runtime marks a standard stream without a handle as open
// with no handle behind it, so that no file the run opens gets its number and
// a write to it fails, which the console sink drops. A process has one
// console: two handles on a console are on the same one.
void SettleConsoleStreams() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const bool errorIsConsole = IsConsole(error);
    const bool joined = (errorIsConsole && IsConsole(output)) || SameFile(output, error);
    upgrade::StandardStreams().SetTargets({.joined = joined, .errorIsConsole = errorIsConsole});
}

}  // namespace platform
