/*
 * Turns a command-line argument into a start version in one pass over its characters, refusing
 * malformed text but clamping numbers that are too large.
 */
#include "driver/start_version.h"

#include <cctype>
#include <limits>


namespace upgrade {

std::optional<int32_t> ParseStartVersion(const char* argument) {
    const char* c = argument;
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*c))) return std::nullopt;
    // One above the largest int32_t, so that -2147483648 is reached exactly.
    constexpr int64_t kMagnitudeLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        magnitude = magnitude * 10 + (*c - '0');
        // Held after each digit, so that no number of digits overflows the 64-bit product;
        // 99999999999 ends as 2147483647.
        if (magnitude > kMagnitudeLimit) magnitude = kMagnitudeLimit;
    }
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    // "2O1" must not start from 2: a typo would send every step again.
    if (*c != '\0') return std::nullopt;
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(magnitude);
}

}  // namespace upgrade
