#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/system_message_windows.h"

namespace platform {

RunLock LockForTheRun(const std::string& file) {
    // No sharing: while the handle is open no other process opens the file.
    // The handle is never closed; the system closes it when the process
    // exits, killed or not, and then removes the file. A reparse point is
    // opened itself, never what it names.
    const HANDLE handle =
        CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION) return {RunLock::Outcome::Held, {}};
        return {RunLock::Outcome::Unavailable, SystemMessage(code, file)};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    if (known && GetFileType(handle) == FILE_TYPE_DISK &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        return {RunLock::Outcome::Taken, {}};
    }
    // What was planted stays where it is for its owner to see.
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep);
    CloseHandle(handle);
    const bool link = known && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return {RunLock::Outcome::Refused, link ? "it is a link" : "it is not a regular file"};
}

bool LockHeld(const std::string& file) {
    // Read access, as an open without it is not checked against the run's
    // sharing; full sharing, so that two reports at once do not collide.
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

// %TEMP% is the user's own.
std::string PerUserFileName(const std::string& stem, const std::string& extension) { return stem + extension; }

}  // namespace platform
