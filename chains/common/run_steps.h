// The loop both chains share: run the steps at or above a version, in table
// order, reporting every failed statement and going on.
#pragma once

#include <functional>
#include <vector>

#include "chains/common/step.h"
#include "driver/vemradb.h"

namespace upgrade {

// The connection a statement entry's target names.
using TargetConnection = std::function<DbConnection&(Target)>;

// Runs every step whose number is at or above `version`. Gives false when a
// statement whose entry clears the success flag failed.
bool RunSteps(const std::vector<Step>& steps, int version, const TargetConnection& connection);

}  // namespace upgrade
