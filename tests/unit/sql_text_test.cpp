// Composition of statements: what printf writes for every finite value, the
// SQL of a value printf has no number for, texts that are never cut, and
// copied doubles written so that they read back as themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "chains/common/sql_text.h"

namespace {

using upgrade::Compose;
using upgrade::ExactDoubleSql;

// Shared by the tests below as the value for which printf writes a word instead of a number.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The reference that Compose is measured against. The buffer holds 2048 bytes with the closing
// zero, so a new case must stay below that; the longest here is a little over 700 characters.
std::string Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The expected text comes from the platform's own printf, not from literals. The cases include
// widths, signs, the ends of the integer range, negative zero and 1e308, which %f writes with 309
// digits before the point.
TEST(ComposeTest, WritesWhatPrintfWritesForFiniteValues) {
    const std::pair<std::string, std::string> cases[] = {
        {Compose("%d,%d,%d", 0, -2147483647 - 1, 2147483647), Printf("%d,%d,%d", 0, -2147483647 - 1, 2147483647)},
        {Compose("%lld %lld", 2147483649LL, -9223372036854775807LL), Printf("%lld %lld", 2147483649LL, -9223372036854775807LL)},
        {Compose("%f|%lf|%.5f", 0.123456, -0.25, 0.123456), Printf("%f|%lf|%.5f", 0.123456, -0.25, 0.123456)},
        {Compose("%f", 1e308), Printf("%f", 1e308)},
        {Compose("%f %f", -0.0, 5e-324), Printf("%f %f", -0.0, 5e-324)},
        {Compose("%5.2f|%-4d|%04d|%+d", 3.14159, 7, 42, 5), Printf("%5.2f|%-4d|%04d|%+d", 3.14159, 7, 42, 5)},
        {Compose("%s and %s", "'a''b'", "100%"), Printf("%s and %s", "'a''b'", "100%")},
        {Compose("%-6s|%3s|%.2s", "ab", "abcd", "xyz"), Printf("%-6s|%3s|%.2s", "ab", "abcd", "xyz")},
        {Compose("%700d|%d", 1, 2), Printf("%700d|%d", 1, 2)},
        {Compose("100%% of %d", 3), Printf("100%% of %d", 3)},
    };
    for (const auto& [composed, printed] : cases) EXPECT_EQ(composed, printed);
}

// 9e999 is beyond the range of a double and so reads back as infinity. Width and precision are
// dropped for such a value, as %5.1f shows, and the arguments after it must still land in their
// own conversions.
TEST(ComposeTest, NonFiniteValuesAreWrittenAsTheSqlThatReadsThemBack) {
    EXPECT_EQ(Compose("update t set slip = %f where id=%d;", kInfinity, 7), "update t set slip = 9e999 where id=7;");
    EXPECT_EQ(Compose("values(%lf,%.5f)", -kInfinity, kInfinity), "values(-9e999,9e999)");
    EXPECT_EQ(Compose("slip=%f,%d", std::nan(""), 3), "slip=NULL,3");
    EXPECT_EQ(Compose("%s %5.1f%% %d '%s' %f", "a", kInfinity, 4, "b", -kInfinity), "a 9e999% 4 'b' -9e999");
}

TEST(ComposeTest, RefusesAConversionNoStatementUses) {
    EXPECT_THROW(Compose("%x", 255u), std::logic_error);
    EXPECT_THROW(Compose("%c", 'A'), std::logic_error);
}

TEST(ComposeTest, LongTextsAreNotCut) {
    // Far longer than a fixed buffer of usual size would hold.
    const std::string name(10000, 'x');
    const std::string statement = Compose("update t set a=%d where name='%s';", 1, name.c_str());
    EXPECT_EQ(statement, "update t set a=1 where name='" + name + "';");
}

TEST(ExactDoubleSqlTest, KeepsThePrintfFormWhereItReadsBackElseTheShortestThatDoes) {
    const std::pair<double, std::string> cases[] = {
        // %f already exact: the bytes of today's statements.
        {0.2, "0.200000"},
        {-0.25, "-0.250000"},
        {0.123456, "0.123456"},
        {-0.0, "-0.000000"},
        {1e20, "100000000000000000000.000000"},
        // Lost by six decimals.
        {0.333333333333, "0.333333333333"},
        {2.5e-7, "2.5e-07"},
        {-1e-300, "-1e-300"},
        {5e-324, "5e-324"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789.123456789, "123456789.12345679"},
        // Not finite.
        {kInfinity, "9e999"},
        {-kInfinity, "-9e999"},
        {std::nan(""), "NULL"},
    };
    for (const auto& [value, sql] : cases) EXPECT_EQ(ExactDoubleSql(value), sql) << sql;
}

}  // namespace
