/*
 * Formats the local time through the C library; the text stays empty when the conversion fails.
 */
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

}  // namespace platform
