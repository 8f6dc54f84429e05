// Stored text in a line: control characters shown as \xNN, everything else
// byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "console/stored_text.h"
#include "tests/support/gbk.h"

namespace {

// Passes sample strings through EscapeStoredText and compares the whole result; an escaped line
// end cannot start a line that looks like one of the log's own.
TEST(StoredTextTest, ControlCharactersButTabAreShownAsHex) {
    using namespace std::string_literals;
    // For "a\0b"s: without the suffix the string would end at the NUL.
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    // Bytes from 0x80 are negative where char is signed, yet must not count as control characters.
    // A stored backslash stays single.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "3.0.2 build 7", "3.0.2 build 7"},
        {"GBK", testing_db::Gbk("期货套利客户端 3.0.2"), testing_db::Gbk("期货套利客户端 3.0.2")},
        {"high bytes", "\x80\xA1\xFE\xFF", "\x80\xA1\xFE\xFF"},
        {"tab", "a\tb", "a\tb"},
        {"NUL", "a\0b"s, "a\\x00b"},
        {"backspace", "a\bb", "a\\x08b"},
        {"newline", "3.0\n[2027-01-01 00:00:00] dbupgrade", "3.0\\x0A[2027-01-01 00:00:00] dbupgrade"},
        {"carriage return", "3.0\rUpgrade complete", "3.0\\x0DUpgrade complete"},
        {"clipboard", "\x1B]52;c;aGk=\x07", "\\x1B]52;c;aGk=\\x07"},
        {"clear screen", "\x1B[2J", "\\x1B[2J"},
        {"unit separator", "\x1F", "\\x1F"},
        {"space and tilde", " ~", " ~"},
        {"delete", "3.0\x7F", "3.0\\x7F"},
        {"backslash", "a\\x1B", "a\\x1B"},
    };
    for (const Case& c : cases) EXPECT_EQ(upgrade::EscapeStoredText(c.stored), c.shown) << c.name;
}

}  // namespace
