#include "chains/common/sql_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace upgrade {
namespace {

// Flags, width and precision of a conversion: what stands between its '%'
// and its length modifier.
bool IsFlagWidthOrPrecision(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.';
}

// Appends `format` written by vsnprintf with `args`. Nearly every statement
// fits the buffer and is written once; a longer one is measured by that
// first pass and written again in full into the text.
void AppendFormatted(std::string& text, const char* format, va_list args) {
    char buffer[512];
    va_list firstPass;
    va_copy(firstPass, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, firstPass);
    va_end(firstPass);
    if (length <= 0) return;
    if (static_cast<size_t>(length) < sizeof buffer) {
        text.append(buffer, static_cast<size_t>(length));
        return;
    }
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format, args);
    text.resize(start + static_cast<size_t>(length));
}

}  // namespace

std::string Compose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The format is walked only to take each conversion's argument; the C
    // library writes every part between non-finite doubles. `part` is where
    // the part not yet written starts, `partArgs` the arguments it starts
    // with.
    std::string text;
    const char* part = format;
    va_list partArgs;
    va_copy(partArgs, args);
    for (const char* c = std::strchr(format, '%'); c != nullptr; c = std::strchr(c + 1, '%')) {
        if (c[1] == '%') {
            ++c;
            continue;
        }
        const char* conversion = c + 1;
        while (IsFlagWidthOrPrecision(*conversion)) ++conversion;
        size_t longs = 0;
        while (conversion[longs] == 'l') ++longs;
        const char letter = conversion[longs];
        if (letter == 'd' && longs == 0) {
            va_arg(args, int);
        } else if (letter == 'd' && longs == 2) {
            va_arg(args, long long);
        } else if (letter == 's' && longs == 0) {
            va_arg(args, const char*);
        } else if (letter == 'f' && longs <= 1) {
            const double value = va_arg(args, double);
            if (!std::isfinite(value)) {
                AppendFormatted(text, std::string(part, c).c_str(), partArgs);
                text += NonFiniteSql(value);
                part = conversion + longs + 1;
                va_end(partArgs);
                va_copy(partArgs, args);
            }
        } else {
            va_end(partArgs);
            va_end(args);
            throw std::logic_error(std::string("a statement format with a conversion other than %d, %lld, %f, "
                                               "%lf and %s: ") + format);
        }
        c = conversion + longs;
    }
    AppendFormatted(text, part, partArgs);
    va_end(partArgs);
    va_end(args);
    return text;
}

const char* NonFiniteSql(double value) {
    if (std::isnan(value)) return "NULL";
    return value > 0 ? "9e999" : "-9e999";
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
