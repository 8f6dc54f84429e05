#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

std::string LastErrorMessage() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

}  // namespace

Library LoadLibraryByName(const char* windowsFileName) {
    Library library;
    library.path = windowsFileName;
    library.handle = reinterpret_cast<void*>(LoadLibraryA(windowsFileName));
    if (library.handle == nullptr) library.error = LastErrorMessage();
    return library;
}

void* FindExport(Library& library, const char* name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library.handle), name);
    if (address == nullptr) library.error = LastErrorMessage();
    return reinterpret_cast<void*>(address);
}

}  // namespace platform
