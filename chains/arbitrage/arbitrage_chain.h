// The arbitrage chain: version read or bootstrap, steps 0 to 43, and version
// 44 while the success flag holds.
#pragma once

#include <cstdint>
#include <vector>

#include "chains/common/databases.h"
#include "chains/common/step.h"

namespace upgrade {

inline constexpr int32_t kArbitrageDatabaseVersion = 44;

// The query the arbitrage database's version is read with.
inline constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";

// Every step of the arbitrage chain in chain order.
const std::vector<Step>& ArbitrageChainSteps();

// Runs the chain on `databases.arbitrage`; step 32 also reads
// `databases.main`.
void RunArbitrageChain(const Databases& databases);

}  // namespace upgrade
