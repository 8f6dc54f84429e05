#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/system_message_windows.h"

namespace platform {
namespace {

std::string Reason(DWORD code, const std::string& file) {
    std::string reason = SystemMessage(code, file);
    // Below Program Files only an administrator may write.
    if (code == ERROR_ACCESS_DENIED) {
        reason += " For a client under Program Files, run the command prompt as administrator.";
    }
    return reason;
}

}  // namespace

std::string CannotOpenForWriting(const std::string& file) {
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A program that shares the file with nobody says nothing of the
        // rights; the check for another program names it.
        return code == ERROR_SHARING_VIOLATION ? std::string() : Reason(code, file);
    }
    CloseHandle(handle);
    return {};
}

std::string CannotCreateFileIn(const std::string& directory) {
    const std::string probe = directory + "\\dbupgrade-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Removed when closed, and so also when the run is killed in between.
    const HANDLE handle = CreateFileA(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Reason(GetLastError(), probe);
    CloseHandle(handle);
    return {};
}

std::string WorkingDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(sizeof path, path);
    return length > 0 && length < sizeof path ? std::string(path, length) : ".";
}

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return {};
    const std::string executable(path, length);
    return executable.substr(0, executable.find_last_of("\\/") + 1);
}

// cd alone does not change the drive.
std::string ChangeDirectoryCommand(const std::string& directory) { return "cd /d " + directory; }

bool OpenInAnotherProcess(const std::string& file) {
    // Read access, as an open without it is not checked against the
    // holder's sharing; no sharing, so that any handle of another process
    // refuses it, whether it locks a range or not.
    const HANDLE handle =
        CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

std::optional<uint64_t> SpaceAvailableFor(const std::string& /*file*/) {
    // The databases are opened by their bare names: their volume is the
    // working directory's, which a null directory names.
    ULARGE_INTEGER availableToCaller{};
    if (!GetDiskFreeSpaceExA(nullptr, &availableToCaller, nullptr, nullptr)) return std::nullopt;
    return availableToCaller.QuadPart;
}

std::string FlushToDisk(const std::string& file) {
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Reason(GetLastError(), file);
    const bool flushed = FlushFileBuffers(handle) != 0;
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return flushed ? std::string() : Reason(code, file);
}

// NTFS keeps its directory entries in its own journal: there is nothing to
// flush.
std::string FlushDirectory(const std::string& /*directory*/) { return {}; }

std::string MoveOver(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return Reason(GetLastError(), to);
}

}  // namespace platform
