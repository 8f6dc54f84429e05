/*
 * Supplies an empty list of steps, with which RunSteps sends nothing and returns true.
 */
#include "chains/arbitrage/steps.h"

namespace upgrade {

std::vector<Step> ArbitrageSteps() {
    return {};
}

}  // namespace upgrade
