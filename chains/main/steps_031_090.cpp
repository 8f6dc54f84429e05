#include "chains/main/steps.h"

namespace upgrade {

std::vector<Step> MainStepsFrom31To90() {
    return {};
}

}  // namespace upgrade
