#include <windows.h>

#include <string>

#include "console/messages.h"
#include "platform/platform.h"
#include "platform/system_message_windows.h"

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
    // When the buffer is too small the call returns the size it needs, which is not below sizeof
    // path, so "." is given instead of an unfilled buffer.
    return length > 0 && length < sizeof path ? std::string(path, length) : ".";
}

std::string WorkingDirectoryIdentity() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // Too small a buffer gives the size needed, with its null.
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0) return WorkingDirectory();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    std::string bytes;
    bytes.reserve(path.size() * 2);
    for (const wchar_t unit : path) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return {};
    const std::string executable(path, length);
    return executable.substr(0, executable.find_last_of("\\/") + 1);
}

// cd alone does not change the drive. Quoted, so that "&", "(" or a blank in
// the name is no command; a drive root unquoted with its backslash, since
// "cd /d D:" goes to the drive's current folder. cmd expands "%" even
// between quotes, which no quoting prevents.
std::string ChangeDirectoryCommand(const std::string& directory) {
    const bool rootSeparator = directory.size() == 3 && (directory[2] == '\\' || directory[2] == '/');
    const bool driveRoot = (directory.size() == 2 || rootSeparator) && directory[1] == ':';
    if (driveRoot) return "cd /d " + directory.substr(0, 2) + "\\";
    const std::string command = "cd /d \"" + directory + "\"";
    if (directory.find('%') == std::string::npos) return command;
    return upgrade::Text(upgrade::Message::kChangeDirectoryWithPercent, {command});
}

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

std::string SystemVersion() {
    // RtlGetVersion, unlike GetVersionEx, reports the version whatever the
    // manifest declares; it is found at run time so that no import of
    // ntdll.dll is added.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion =
        ntdll == nullptr ? nullptr
                         : reinterpret_cast<RtlGetVersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion == nullptr || getVersion(&version) != 0) return "Windows (version unknown)";
    return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber);
}

std::string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return {};
    return GbkText(std::wstring(name, length));
}

}  // namespace platform
