// The version from which the main chain starts.
#pragma once

#include <cstdint>
#include <optional>

namespace upgrade {

// The start version a command-line argument is: apart from white space
// around it and an optional sign, decimal digits only, held to the nearest
// end of the 32-bit range beyond it; nothing for any other argument.
std::optional<int32_t> ParseStartVersion(const char* argument);

}  // namespace upgrade
