#include "chains/common/sql_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace upgrade {
namespace {

// Appends `format` written by vsnprintf with `args`: measured first, then
// written in full into the text.
void AppendFormatted(std::string& text, const char* format, va_list args) {
    va_list measuring;
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) return;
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
    // library writes every part between non-finite doubles. `pending` is the
    // part not yet written, `pendingArgs` the arguments it starts with.
    std::string text;
    std::string pending;
    va_list pendingArgs;
    va_copy(pendingArgs, args);
    for (const char* c = format; *c != '\0'; ++c) {
        pending += *c;
        if (*c != '%') continue;
        if (c[1] == '%') {
            pending += *++c;
            continue;
        }
        const char* conversion = c + 1 + std::strspn(c + 1, "-+ #0123456789.");
        const size_t longs = std::strspn(conversion, "l");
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
                pending.pop_back();
                AppendFormatted(text, pending.c_str(), pendingArgs);
                text += NonFiniteSql(value);
                pending.clear();
                va_end(pendingArgs);
                va_copy(pendingArgs, args);
                c = conversion + longs;
                continue;
            }
        } else {
            va_end(pendingArgs);
            va_end(args);
            throw std::logic_error(std::string("a statement format with a conversion other than %d, %lld, %f, "
                                               "%lf and %s: ") + format);
        }
        pending.append(c + 1, conversion + longs + 1);
        c = conversion + longs;
    }
    AppendFormatted(text, pending.c_str(), pendingArgs);
    va_end(pendingArgs);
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
