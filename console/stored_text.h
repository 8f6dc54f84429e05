// Text read from a database or a record file, made safe to show in a line.
#pragma once

#include <string>
#include <string_view>

namespace upgrade {

// `text` with every control character but tab (bytes 0x00 to 0x1F but 0x09,
// and 0x7F) written as "\x" and two upper-case hex digits, so that stored
// text can neither drive the terminal (escape sequences, a carriage return
// over what was printed) nor start a line of its own in the run log. Bytes
// 0x80 and above are GBK and stay; text without control characters comes
// back as it is.
std::string EscapeStoredText(std::string_view text);

}  // namespace upgrade
