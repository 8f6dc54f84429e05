// Text conversion through the C library's iconv, and the user's language
// from the locale variables.
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {

std::string Utf8FromGbk(std::string_view gbk) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(gbk);
    std::string utf8;
    // A GBK character is at most two bytes, its UTF-8 form at most three.
    std::string buffer(gbk.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer.data(), buffer.size() - outLeft);
        if (result == static_cast<size_t>(-1)) {
            // An invalid or cut-off sequence: its first byte is replaced.
            utf8 += kReplacement;
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return utf8;
}

bool UserReadsChinese() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return std::string_view(value).starts_with("zh");
    }
    return false;
}

}  // namespace platform
