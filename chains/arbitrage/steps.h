// The step table of the arbitrage chain, steps 0 to 43 in order.
#pragma once

#include <vector>

#include "chains/common/step.h"

namespace upgrade {

std::vector<Step> ArbitrageStepsFrom0To43();

}  // namespace upgrade
