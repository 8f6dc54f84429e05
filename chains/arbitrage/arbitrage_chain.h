// The arbitrage chain: version read or bootstrap, step 0, steps 1 to 43, and
// version 44 while the success flag holds.
#pragma once

#include <cstdint>

namespace upgrade {

inline constexpr int32_t kArbitrageDatabaseVersion = 44;

void RunArbitrageChain();

}  // namespace upgrade
