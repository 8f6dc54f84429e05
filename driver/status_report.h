// dbupgrade --status: for each database its stored version, the version this
// tool brings it to, the steps a plain run would send and the warnings that
// matter, found with queries alone; and the last run in the run log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/step.h"
#include "driver/exit_status.h"
#include "driver/stored_state.h"
#include "library/vemradb.h"

namespace upgrade {

// Opens each database without creating it, prints the report and gives
// kExitDone when both files opened and answered (or the arbitrage file is
// not there yet, which a run creates), kExitDatabaseUnreadable
// otherwise, or kExitNoConnection when the factory gave no connection.
// `state`, when given, gets what both files answered, when both did.
ExitStatus ReportStatus(CreateVemraDBFunction factory, StoredState* state = nullptr);

// Step numbers as ascending ranges of consecutive numbers: "31-127, 129-200".
std::string StepRanges(std::vector<int> numbers);

}  // namespace upgrade
