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

std::string CannotCreateFileIn(const std::filesystem::path& directory) {
    const std::filesystem::path probe =
        directory / ("dbupgrade-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp");
    // Removed when closed, and so also when the run is killed in between.
    const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Reason(GetLastError(), NarrowName(probe));
    CloseHandle(handle);
    return {};
}

std::filesystem::path SystemPath(const std::string& name) {
    const int size = static_cast<int>(name.size());
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string NarrowName(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const int size = static_cast<int>(wide.size());
    std::string narrow(
        static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                        nullptr);
    return narrow;
}

std::optional<std::filesystem::path> LinkTargetDirectory(const std::string& file) {
    const std::filesystem::path name = SystemPath(file);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return std::nullopt;
    const HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    // The wide form: the target's directory may hold characters that the
    // ANSI code page cannot.
    std::wstring target(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= target.size()) return std::nullopt;
    target.resize(length);
    // The system gives "\\?\C:\..." or "\\?\UNC\server\...".
    if (target.starts_with(L"\\\\?\\UNC\\")) {
        target = L"\\\\" + target.substr(8);
    } else if (target.starts_with(L"\\\\?\\")) {
        target = target.substr(4);
    }
    return std::filesystem::path(target).parent_path();
}

std::filesystem::path TemporaryDirectory() {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) return ".";
    return std::wstring(directory, length);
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

std::string FlushToDisk(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Reason(GetLastError(), NarrowName(file));
    const bool flushed = FlushFileBuffers(handle) != 0;
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return flushed ? std::string() : Reason(code, NarrowName(file));
}

// NTFS keeps its directory entries in its own journal: there is nothing to
// flush.
std::string FlushDirectory(const std::filesystem::path& /*directory*/) { return {}; }

std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return Reason(GetLastError(), NarrowName(to));
}

}  // namespace platform
