#include <windows.h>

#include "console/console.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Both handles are the one file (a redirection "> out.txt 2>&1"); a pipe
// cannot be told, and counts as two.
bool SameFile(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION firstFile{};
    BY_HANDLE_FILE_INFORMATION secondFile{};
    if (GetFileType(first) != FILE_TYPE_DISK || GetFileType(second) != FILE_TYPE_DISK) return false;
    if (GetFileInformationByHandle(first, &firstFile) == 0 || GetFileInformationByHandle(second, &secondFile) == 0) {
        return false;
    }
    return firstFile.dwVolumeSerialNumber == secondFile.dwVolumeSerialNumber &&
           firstFile.nFileIndexHigh == secondFile.nFileIndexHigh && firstFile.nFileIndexLow == secondFile.nFileIndexLow;
}

}  // namespace

// Nothing to settle: Windows raises no signal for a pipe whose reader is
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
