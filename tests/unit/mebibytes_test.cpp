// Sizes in the tool's lines: a tenth of a MiB, rounded the way each line needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/mebibytes.h"

namespace {

using upgrade::Rounding;

TEST(MebibytesTest, OneDecimalRoundedAsAsked) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    struct Case {
        uint64_t bytes;
        Rounding rounding;
        const char* text;
    };
    // Three quarters of a MiB is 0.75, halfway between two tenths: Nearest and Up give 0.8, Down
    // gives 0.7. One byte over 16 MiB already makes 16.1 when rounded up, while exactly 16 MiB
    // stays 16.0 in that mode too.
    const Case cases[] = {
        {0, Rounding::Nearest, "0.0 MiB"},       {16 * kMiB, Rounding::Nearest, "16.0 MiB"},
        {16 * kMiB, Rounding::Up, "16.0 MiB"},   {16 * kMiB + 1, Rounding::Up, "16.1 MiB"},
        {16 * kMiB + 1, Rounding::Down, "16.0 MiB"}, {kMiB * 3 / 4, Rounding::Nearest, "0.8 MiB"},
        {kMiB * 3 / 4, Rounding::Down, "0.7 MiB"}, {kMiB * 3 / 4, Rounding::Up, "0.8 MiB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade::Mebibytes(c.bytes, c.rounding), c.text)
            << c.bytes << " rounded " << static_cast<int>(c.rounding);
    }
}

}  // namespace
