#include <time.h>

#include "platform/platform.h"

namespace platform {

std::string LocalDateTime() {
    const time_t now = time(nullptr);
    tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string UtcDateTime() {
    const time_t now = time(nullptr);
    tm utc{};
    char text[32] = "";
    if (gmtime_r(&now, &utc) != nullptr) strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace platform
