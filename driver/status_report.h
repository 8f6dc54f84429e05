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

// What the report found in one database.
struct DatabaseStatus {
    // The version its version table holds, when it holds one.
    std::optional<int64_t> storedVersion;
    // The steps a plain run would send, in the order it sends them.
    std::vector<int> stepsToSend;
    // Whether the report gave a warning line for it.
    bool warning = false;
};

// What the report found: kExitDone when both files opened and answered (or
// the arbitrage file is not there yet, which a run creates),
// kExitDatabaseUnreadable otherwise, or kExitNoConnection when the factory
// gave no connection; and each database's findings.
struct StatusResult {
    ExitStatus status = kExitDone;
    DatabaseStatus main;
    DatabaseStatus arbitrage;
    // The report for standard output.
    std::string text;

    bool StepsPending() const { return !main.stepsToSend.empty() || !arbitrage.stepsToSend.empty(); }
    bool Warning() const { return main.warning || arbitrage.warning; }
};

// Opens each database without creating it and reads what the report says;
// only a factory that gives no connection is said, on standard error.
// `state`, when given, gets what both files answered, when both did.
StatusResult ReadStatus(CreateVemraDBFunction factory, StoredState* state = nullptr);

// Step numbers as ascending ranges of consecutive numbers: "31-127, 129-200".
std::string StepRanges(std::vector<int> numbers);

}  // namespace upgrade
