// The characters of GBK text: a byte from 0x81 to 0xFE leads a character of
// two bytes (a Chinese character, two columns wide on the console); any
// other byte is a character of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace upgrade {

inline bool IsGbkLeadByte(char byte) {
    const unsigned char value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

// The bytes of the character at `at` in `text`: a lead byte cut off at the
// end of the text stands alone.
inline size_t GbkCharacterSize(std::string_view text, size_t at) {
    return IsGbkLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace upgrade
