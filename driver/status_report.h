// dbupgrade --status: for each database its stored version, the version this
// tool brings it to, the steps a plain run would send and the warnings that
// matter, found with queries alone; and the last run in the run log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/step.h"
#include "library/vemradb.h"

namespace upgrade {

// The versions a plain run starts its chains from, as the report read them.
struct PlainRunStart {
    int64_t mainVersion = 0;
    int64_t arbitrageVersion = 0;
};

// Opens each database without creating it, prints the report and gives
// kExitDone when both files opened and answered, kExitDatabaseUnreadable
// otherwise, or kExitNoConnection when the factory gave no connection.
// `start`, when given, gets the versions when both files answered.
int ReportStatus(CreateVemraDBFunction factory, std::optional<PlainRunStart>* start = nullptr);

// Step numbers as ascending ranges of consecutive numbers: "31-127, 129-200".
std::string StepRanges(std::vector<int> numbers);

}  // namespace upgrade
