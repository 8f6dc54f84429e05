// The step table of the arbitrage chain, steps 1 to 43 in order; step 0 is
// the runner's own.
#pragma once

#include <vector>

#include "chains/common/step.h"

namespace upgrade {

std::vector<Step> ArbitrageSteps();

}  // namespace upgrade
