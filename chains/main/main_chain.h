// The main chain: steps 31 to 200 from the start version, then version 201.
#pragma once

#include <cstdint>
#include <vector>

#include "chains/common/step.h"

namespace upgrade {

inline constexpr int32_t kMainDatabaseVersion = 201;

// Every step of the main chain in chain order.
const std::vector<Step>& MainChainSteps();

void RunMainChain(int32_t startVersion);

}  // namespace upgrade
