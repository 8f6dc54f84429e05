// Text conversion through the system's code pages, and the user's language
// from the system's.
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {

std::string Utf8FromGbk(std::string_view gbk) {
    // MultiByteToWideChar fails for a length of 0, so empty text is answered before it is called.
    if (gbk.empty()) return {};
    // Without MB_ERR_INVALID_CHARS an undefined sequence becomes U+FFFD.
    const int size = static_cast<int>(gbk.size());
    // Without an output buffer the call returns the number of wide characters needed. The length
    // is passed explicitly, so no terminator is counted.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(936, 0, gbk.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(936, 0, gbk.data(), size, wide.data(), static_cast<int>(wide.size()));
    const int wideSize = static_cast<int>(wide.size());
    std::string utf8(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                        nullptr);
    return utf8;
}

bool UserReadsChinese() {
    constexpr UINT kGbk = 936;
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_CHINESE) return false;
    DWORD mode = 0;
    const bool errorIsConsole = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    // GetConsoleMode fails for a redirected handle, and then the ANSI code page decides instead of
    // the console's. A Chinese system whose code page is 950 therefore gives false.
    return (errorIsConsole ? GetConsoleOutputCP() : GetACP()) == kGbk;
}

}  // namespace platform
