#include "platform/system_message_windows.h"

#include <windows.h>

#include "console/messages.h"

namespace platform {

std::string SystemMessage(unsigned long code, const std::string& file) {
    // The wide text, in the user's language as the system chooses it: the
    // narrow one would be in the ANSI code page, not the GBK of our lines.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? GbkText(std::wstring(text, length))
                                     : upgrade::Text(upgrade::Message::kSystemErrorNumber, {std::to_string(code)});
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    for (size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1", at + file.size())) {
        message.replace(at, 2, file);
    }
    return message;
}

std::string GbkText(const std::wstring& text) {
    constexpr UINT kGbk = 936;
    const int size = static_cast<int>(text.size());
    std::string gbk(
        static_cast<size_t>(WideCharToMultiByte(kGbk, 0, text.data(), size, nullptr, 0, "?", nullptr)), '\0');
    WideCharToMultiByte(kGbk, 0, text.data(), size, gbk.data(), static_cast<int>(gbk.size()), "?", nullptr);
    return gbk;
}

}  // namespace platform
