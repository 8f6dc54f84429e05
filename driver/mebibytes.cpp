/*
 * Writes byte counts as mebibytes with one decimal. Rounding to the nearest is left to printf,
 * while up and down go through whole tenths, so that integer arithmetic decides the direction.
 */
#include "driver/mebibytes.h"

#include <cstdio>

namespace upgrade {

std::string Mebibytes(uint64_t bytes, Rounding rounding) {
    constexpr uint64_t kMebibyte = uint64_t{1} << 20;
    char text[32];
    if (rounding == Rounding::Nearest) {
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMebibyte);
        return text;
    }
    return MebibyteTenthsText(MebibyteTenths(bytes, rounding));
}

uint64_t MebibyteTenths(uint64_t bytes, Rounding rounding) {
    constexpr uint64_t kMebibyte = uint64_t{1} << 20;
    // One byte rounded up gives (10 + 1048575) / 1048576 = 1 tenth; rounded down it gives 0.
    return (bytes * 10 + (rounding == Rounding::Up ? kMebibyte - 1 : 0)) / kMebibyte;
}

std::string MebibyteTenthsText(uint64_t tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%llu MiB", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

}  // namespace upgrade
