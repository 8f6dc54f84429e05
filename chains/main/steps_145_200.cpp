#include "chains/main/steps.h"

namespace upgrade {

std::vector<Step> MainStepsFrom145To200() {
    return {};
}

}  // namespace upgrade
