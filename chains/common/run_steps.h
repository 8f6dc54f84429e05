// The loop both chains share: run the steps at or above a version, in table
// order, reporting every failed statement and going on.
#pragma once

#include <vector>

#include "chains/common/databases.h"
#include "chains/common/step.h"

namespace upgrade {

// Runs every step whose number is at or above `version`: a statement goes to
// `chainDatabase` unless its entry names the arbitrage database, a procedure
// gets both databases. Gives false when a statement whose entry clears the
// success flag failed.
bool RunSteps(const std::vector<Step>& steps, int version, const Databases& databases, DbConnection& chainDatabase);

}  // namespace upgrade
