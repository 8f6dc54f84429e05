#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {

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

// %TEMP% is the user's own.
std::string PerUserFileName(const std::string& stem, const std::string& extension) { return stem + extension; }

}  // namespace platform
