#include "chains/common/sql_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upgrade {

namespace {

// Appends one conversion, written by printf with its own directive.
template <typename Value>
void AppendConversion(std::string& text, const std::string& directive, Value value) {
    const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length <= 0) return;
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(length) + 1);
    std::snprintf(text.data() + start, static_cast<size_t>(length) + 1, directive.c_str(), value);
    text.resize(start + static_cast<size_t>(length));
}

// An integer conversion takes the argument type its length modifier names.
template <typename Signed, typename Unsigned>
void AppendInteger(std::string& text, const std::string& directive, char conversion, va_list& args) {
    if (conversion == 'd' || conversion == 'i') {
        AppendConversion(text, directive, va_arg(args, Signed));
    } else {
        AppendConversion(text, directive, va_arg(args, Unsigned));
    }
}

template <typename Floating>
void AppendFloating(std::string& text, const std::string& directive, Floating value) {
    if (std::isnan(value)) {
        text += "NULL";
    } else if (std::isinf(value)) {
        text += value > 0 ? "9e999" : "-9e999";
    } else {
        AppendConversion(text, directive, value);
    }
}

}  // namespace

std::string Compose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c != '%') {
            text += *c;
            continue;
        }
        // One conversion: flags, width and precision (a "*" taken from the
        // arguments), length modifier, conversion letter.
        std::string directive = "%";
        for (++c; *c != '\0' && std::strchr("-+ #0123456789.*", *c) != nullptr; ++c) {
            directive += *c == '*' ? std::to_string(va_arg(args, int)) : std::string(1, *c);
        }
        std::string length;
        for (; *c != '\0' && std::strchr("hlLjzt", *c) != nullptr; ++c) length += *c;
        if (*c == '\0') break;
        const char conversion = *c;
        directive += length + conversion;
        if (std::strchr("diuoxX", conversion) != nullptr) {
            if (length == "ll") {
                AppendInteger<long long, unsigned long long>(text, directive, conversion, args);
            } else if (length == "l") {
                AppendInteger<long, unsigned long>(text, directive, conversion, args);
            } else if (length == "z") {
                AppendInteger<std::ptrdiff_t, size_t>(text, directive, conversion, args);
            } else if (length == "j") {
                AppendInteger<intmax_t, uintmax_t>(text, directive, conversion, args);
            } else if (length == "t") {
                AppendInteger<std::ptrdiff_t, size_t>(text, directive, conversion, args);
            } else {
                AppendInteger<int, unsigned>(text, directive, conversion, args);
            }
        } else if (std::strchr("fFeEgGaA", conversion) != nullptr) {
            if (length == "L") {
                AppendFloating(text, directive, va_arg(args, long double));
            } else {
                AppendFloating(text, directive, va_arg(args, double));
            }
        } else if (conversion == 'c') {
            AppendConversion(text, directive, va_arg(args, int));
        } else if (conversion == 's') {
            AppendConversion(text, directive, va_arg(args, const char*));
        } else if (conversion == 'p') {
            AppendConversion(text, directive, va_arg(args, void*));
        } else {
            // "%%", and a letter printf does not know, stand as written.
            text += conversion == '%' ? "%" : directive;
        }
    }
    va_end(args);
    return text;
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
