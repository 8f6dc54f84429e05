#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/system_message_windows.h"

namespace platform {
namespace {

// A path that cannot be queried counts as no file, and so does a directory.
bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The copy LoadLibraryA takes of an application's own DLL: the one in the
// executable's directory, else the one in the working directory, whose
// ANSI name may not hold its characters (a Chinese folder on a Western
// Windows), while the relative name does.
std::string FileWindowsTakes(const char* fileName) {
    for (const std::string& directory : {ExecutableDirectory(), WorkingDirectory() + "\\"}) {
        if (!directory.empty() && IsFile(directory + fileName)) return directory + fileName;
    }
    return IsFile(fileName) ? fileName : std::string();
}

}  // namespace

std::string LibraryFileName(const std::string& windowsFileName) { return windowsFileName; }

Library LoadLibraryByName(const char* windowsFileName) {
    Library library;
    library.path = windowsFileName;
    library.handle = reinterpret_cast<void*>(LoadLibraryA(windowsFileName));
    if (library.handle == nullptr) {
        // Read at once, because the file checks in FileWindowsTakes call the system and may
        // replace the last error.
        const DWORD code = GetLastError();
        library.fileFound = FileWindowsTakes(windowsFileName);
        library.moduleNotFound = code == ERROR_MOD_NOT_FOUND;
        library.error = SystemMessage(code, library.fileFound.empty() ? library.path : library.fileFound);
    }
    return library;
}

void* FindExport(Library& library, const char* name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library.handle), name);
    if (address == nullptr) library.error = SystemMessage(GetLastError(), name);
    return reinterpret_cast<void*>(address);
}

std::string LoadedFile(const Library& library) {
    // Long paths beyond MAX_PATH are cut by the call; the buffer grows until
    // the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(library.handle), name.data(),
                                                static_cast<DWORD>(name.size()));
        if (length == 0) return library.path;
        if (length < name.size()) return GbkText(name.substr(0, length));
        name.resize(name.size() * 2);
    }
}

}  // namespace platform
