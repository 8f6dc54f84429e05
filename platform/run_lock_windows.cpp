#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/system_message_windows.h"

namespace platform {

RunLock LockForTheRun(const std::string& file) {
    // No sharing: while the handle is open no other process opens the file.
    // The handle is never closed; the system closes it when the process
    // exits, killed or not, and then removes the file.
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return {RunLock::Outcome::Taken, {}};
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return {RunLock::Outcome::Held, {}};
    return {RunLock::Outcome::Unavailable, SystemMessage(code, file)};
}

bool LockHeld(const std::string& file) {
    // Read access, as an open without it is not checked against the run's
    // sharing; full sharing, so that two reports at once do not collide.
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

}  // namespace platform
