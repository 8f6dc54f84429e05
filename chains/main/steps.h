// The step tables of the main chain, in chain order. The step numbers are the
// client's: step 120 stands before step 119, and there is no step 128.
#pragma once

#include <vector>

#include "chains/common/step.h"

namespace upgrade {

std::vector<Step> MainStepsFrom31To90();
std::vector<Step> MainStepsFrom91To144();
std::vector<Step> MainStepsFrom145To200();

}  // namespace upgrade
