#include "driver/start_version.h"

#include <cctype>
#include <limits>

#include "chains/common/console.h"
#include "driver/connection_slots.h"

namespace upgrade {

int32_t ParseStartVersion(const char* argument) {
    const char* c = argument;
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    constexpr int64_t kMagnitudeLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        magnitude = magnitude * 10 + (*c - '0');
        if (magnitude > kMagnitudeLimit) magnitude = kMagnitudeLimit;
    }
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(magnitude);
}

int32_t ReadStartVersion() {
    DbResultSet* cursor = nullptr;
    MainDatabase().Query("select dbversion,productver from verinfo;", &cursor);
    if (cursor == nullptr) return kFallbackStartVersion;
    if (cursor->IsEof()) {
        cursor->Release();
        return kFallbackStartVersion;
    }
    const int32_t version = cursor->GetInt(0);
    const char* productVersion = cursor->GetString(1);
    PrintFormatted("dbversion: %d, product version: %s", version, productVersion != nullptr ? productVersion : "");
    cursor->Release();
    return version;
}

}  // namespace upgrade
