#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

std::string LocalDateTime() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
}

// The system's clock rather than msvcrt's time and gmtime (_time64 and
// _gmtime64 in the 64-bit program): the imports stay among those Windows 7
// SP1 is known to export.
std::string UtcDateTime() {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                  utc.wMinute, utc.wSecond);
    return text;
}

}  // namespace platform
