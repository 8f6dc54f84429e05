/*
 * Formats the system's local time with zero-padded fields, so March 9 reads "03-09" and texts sort
 * by time.
 */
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

}  // namespace platform
