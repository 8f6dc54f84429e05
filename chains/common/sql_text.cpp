#include "chains/common/sql_text.h"

#include <cstdarg>
#include <cstdio>

namespace upgrade {

std::string Compose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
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
