/*
 * Gets the main chain's starting number from command-line text or from the first row of the
 * version query. Neither way signals a failure to the caller: text without a digit gives 0, and a
 * query without a usable row gives kFallbackStartVersion.
 */
#include "driver/start_version.h"

#include <cctype>
#include <limits>
#include <string>

#include "chains/common/console.h"
#include "chains/common/row_loop.h"

namespace upgrade {

int32_t ParseStartVersion(const char* argument) {
    const char* c = argument;
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    // This is 2147483648, one above the largest int32_t, so that negating it still reaches the
    // smallest.
    constexpr int64_t kMagnitudeLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        magnitude = magnitude * 10 + (*c - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits however long the
        // number is: 99999999999 is held at 2147483648 and returned as 2147483647.
        if (magnitude > kMagnitudeLimit) magnitude = kMagnitudeLimit;
    }
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(magnitude);
}

int32_t ReadStartVersion(DbConnection& main) {
    // The query's own result is not looked at: a cursor handed back is read
    // whatever the result says, and no cursor means the fallback.
    DbResultSet* cursor = nullptr;
    main.Query(kMainVersionQuery, &cursor);
    std::string productVersion;
    const std::optional<int32_t> version = TakeFirstRowInteger(cursor, [&productVersion](DbResultSet& row) {
        const char* text = row.GetString(1);
        if (text != nullptr) productVersion = text;
    });
    if (!version) return kFallbackStartVersion;
    PrintFormatted("dbversion: %d, product version: %s", *version, productVersion.c_str());
    return *version;
}

}  // namespace upgrade
