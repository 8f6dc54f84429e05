/*
 * Copies text byte by byte and spells out its control characters: 0x1B becomes \x1B, from its high
 * and low four bits.
 */
#include "console/stored_text.h"

namespace upgrade {

std::string EscapeStoredText(std::string_view text) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a GBK byte would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            escaped += "\\x";
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace upgrade
