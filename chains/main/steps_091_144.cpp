#include "chains/main/steps.h"

namespace upgrade {

std::vector<Step> MainStepsFrom91To144() {
    return {};
}

}  // namespace upgrade
