#include "chains/common/sql_text.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace upgrade {
namespace {

// Flags, width and precision of a conversion: what stands between its '%'
// and its length modifier.
bool IsFlagWidthOrPrecision(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.';
}

// Appends one conversion, `directive` (from its '%' to its letter), written
// by the C library with `value`, in full however long.
template <typename Value>
void AppendConversion(std::string& text, std::string_view directive, Value value) {
    const std::string conversion(directive);
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    if (length <= 0) return;
    if (static_cast<size_t>(length) < sizeof buffer) {
        text.append(buffer, static_cast<size_t>(length));
        return;
    }
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(length) + 1);
    std::snprintf(text.data() + start, static_cast<size_t>(length) + 1, conversion.c_str(), value);
    text.resize(start + static_cast<size_t>(length));
}

// A plain %d or %lld: the decimal digits, as printf writes them.
template <typename Integer>
void AppendDecimal(std::string& text, Integer value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

}  // namespace

std::string Compose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Each conversion is written on its own: a plain %d, %lld or %s (the
    // statements' per-row values) directly, every other one by the C library,
    // and a non-finite double as NonFiniteSql gives it.
    std::string text;
    // Room for the format and the values of a row, so that the text is
    // allocated once.
    text.reserve(std::strlen(format) + 128);
    const char* rest = format;
    for (const char* c = std::strchr(rest, '%'); c != nullptr; c = std::strchr(rest, '%')) {
        text.append(rest, c);
        if (c[1] == '%') {
            text += '%';
            rest = c + 2;
            continue;
        }
        const char* letter = c + 1;
        while (IsFlagWidthOrPrecision(*letter)) ++letter;
        const bool plain = letter == c + 1;
        size_t longs = 0;
        while (letter[longs] == 'l') ++longs;
        const std::string_view directive(c, static_cast<size_t>(letter + longs + 1 - c));
        const char conversion = letter[longs];
        if (conversion == 'd' && longs == 0) {
            const int value = va_arg(args, int);
            if (plain) {
                AppendDecimal(text, value);
            } else {
                AppendConversion(text, directive, value);
            }
        } else if (conversion == 'd' && longs == 2) {
            const long long value = va_arg(args, long long);
            if (plain) {
                AppendDecimal(text, value);
            } else {
                AppendConversion(text, directive, value);
            }
        } else if (conversion == 's' && longs == 0) {
            const char* value = va_arg(args, const char*);
            // A null text goes to the C library, which writes what it writes
            // for one.
            if (plain && value != nullptr) {
                text += value;
            } else {
                AppendConversion(text, directive, value);
            }
        } else if (conversion == 'f' && longs <= 1) {
            const double value = va_arg(args, double);
            if (std::isfinite(value)) {
                AppendConversion(text, directive, value);
            } else {
                text += NonFiniteSql(value);
            }
        } else {
            va_end(args);
            throw std::logic_error(std::string("a statement format with a conversion other than %d, %lld, %f, "
                                               "%lf and %s: ") + format);
        }
        rest = directive.data() + directive.size();
    }
    text += rest;
    va_end(args);
    return text;
}

const char* NonFiniteSql(double value) {
    if (std::isnan(value)) return "NULL";
    return value > 0 ? "9e999" : "-9e999";
}

std::string ExactDoubleSql(double value) {
    if (!std::isfinite(value)) return NonFiniteSql(value);
    const std::string fixed = Compose("%f", value);
    double readBack = 0.0;
    const char* const end = fixed.data() + fixed.size();
    const auto [parsed, error] = std::from_chars(fixed.data(), end, readBack);
    if (error == std::errc() && parsed == end && readBack == value && std::signbit(readBack) == std::signbit(value)) {
        return fixed;
    }
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
    return std::string(shortest, written.ptr);
}

std::string SqlLiteral(const char* text) {
    if (text == nullptr) return "NULL";
    std::string literal = "'";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\'') literal += '\'';
        literal += *c;
    }
    literal += '\'';
    return literal;
}

int FlagCode(const char* text) {
    if (text == nullptr) return 0;
    return static_cast<signed char>(text[0]);
}

}  // namespace upgrade
