// The start version read from the command-line argument, for the forms a
// user or a script may type: every kind of white space around it, signs that
// do not make a number, digits that are not ASCII, numbers with text after
// or inside them, and digits far beyond the 32-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "driver/start_version.h"

namespace {

constexpr int32_t kMax = 2147483647;
constexpr int32_t kMin = -2147483647 - 1;

// Nothing for anything but digits between the white space and the sign and
// white space after them.
constexpr std::optional<int32_t> kNone = std::nullopt;

TEST(StartVersionArgumentTest, ReadsOnlyAWholeNumber) {
    const std::pair<std::string, std::optional<int32_t>> cases[] = {
        {"150", 150},
        {"", kNone},
        {"abc", kNone},
        {"- 5", kNone},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"\n\v\f\r 12", 12},
        {" \t-31", -31},
        {"+0031", 31},
        {"-0", 0},
        {"--5", kNone},
        {"+-5", kNone},
        {"-+5", kNone},
        {"+", kNone},
        {"-", kNone},
        {" ", kNone},
        {"12 34", kNone},
        {"150abc", kNone},
        {"0x1A", kNone},
        {"1e3", kNone},
        {"3.9", kNone},
        {"-3.9", kNone},
        {"2O1", kNone},  // a letter O for a zero
        {"1 5", kNone},
        {"150 ", 150},
        {" 150\t\r\n", 150},
        {"+3", 3},
        {"-5", -5},
        {"150\xa3\xb0", kNone},  // a full-width digit after ASCII ones
        {"15-0", kNone},
        {"150+", kNone},
        {"\xa3\xb1\xa3\xb5\xa3\xb0", kNone},         // full-width digits in GBK
        {"\xa0" "150", kNone},                        // a no-break space is not white space here
        {"\xd9\xa1\xd9\xa2", kNone},                  // Arabic-Indic digits in UTF-8
        {std::string(40, '0') + "42", 42},        // leading zeros beyond 64 bits
        {"2147483646", kMax - 1},
        {"4294967296", kMax},
        {"18446744073709551617", kMax},
        {"-2147483647", kMin + 1},
        {"-2147483649", kMin},
        {"-18446744073709551617", kMin},
        {"-" + std::string(100, '9'), kMin},
    };
    for (const auto& [argument, expected] : cases) {
        EXPECT_EQ(upgrade::ParseStartVersion(argument.c_str()), expected) << '"' << argument << '"';
    }
}

}  // namespace
