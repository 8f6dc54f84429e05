// The version from which the main chain starts.
#pragma once

#include <cstdint>

#include "driver/vemradb.h"

namespace upgrade {

// The query the main database's version and product version are read with.
inline constexpr char kMainVersionQuery[] = "select dbversion,productver from verinfo;";

// Below every main step number, so that an unreadable version runs them all.
inline constexpr int32_t kFallbackStartVersion = 11;

// The leading decimal integer of a command-line argument: leading white space
// skipped, an optional sign, digits up to the first other character; 0 when
// there is no digit, the nearest end of the 32-bit range beyond it.
int32_t ParseStartVersion(const char* argument);

// The main database's stored version, printing the version line; the fallback
// when it cannot be read.
int32_t ReadStartVersion(DbConnection& main);

}  // namespace upgrade
