// The main chain: steps 31 to 200 from the start version, then version 201.
#pragma once

#include <cstdint>
#include <vector>

#include "chains/common/databases.h"
#include "chains/common/step.h"

namespace upgrade {

inline constexpr int32_t kMainDatabaseVersion = 201;

// Every step of the main chain in chain order.
const std::vector<Step>& MainChainSteps();

// Runs the chain on `databases.main` from `startVersion`; steps 32, 33 and
// 40 also write `databases.arbitrage`.
void RunMainChain(int32_t startVersion, const Databases& databases);

}  // namespace upgrade
