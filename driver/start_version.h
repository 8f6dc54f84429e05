// The version from which the main chain starts.
#pragma once

#include <cstdint>
#include <optional>

#include "chains/main/main_chain.h"
#include "library/vemradb.h"

namespace upgrade {

// The start version a command-line argument is: apart from white space
// around it and an optional sign, decimal digits only, held to the nearest
// end of the 32-bit range beyond it; nothing for any other argument.
std::optional<int32_t> ParseStartVersion(const char* argument);

// The main database's stored version in full, printing the client's version
// line (which shows it as GetInt reads it); the fallback when it cannot be
// read.
int64_t ReadStartVersion(DbConnection& main);

}  // namespace upgrade
