// One run of the upgrade over connections from the library's factory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chains/common/disk_room.h"
#include "chains/common/run_steps.h"
#include "driver/database_files.h"
#include "driver/exit_status.h"
#include "driver/run_checks.h"
#include "library/vemradb.h"

namespace upgrade {

// How a run ended: its exit status and, when it gave a verdict, the run
// log's words for it (the verdict's headline).
struct RunOutcome {
    ExitStatus status;
    std::string summary;
    // The verdict for standard error, as the console shows it and as the
    // run log records it; empty when the run ended before one. Printed last
    // (PrintVerdict), after what the end of the run says of the backups.
    std::string verdictShown = {};
    std::string verdictRecorded = {};
    // With the verdict: every statement refused with what explains it, for
    // a report that lists them (the rehearsal's); empty when none was.
    std::string refusalsShown = {};
    std::string refusalsRecorded = {};
    // The versions read before the run, once both files answered.
    StoredVersions before = {};
    // After a verdict, the versions read back after the chains; none where
    // they could not be read.
    StoredVersions after = {};
    // For kExitStepRefused: the line that says where and why a chain stopped.
    std::string stopLine = {};
};

// Prints the outcome's verdict, when it has one, on standard error.
void PrintVerdict(const RunOutcome& outcome);

// Opens both databases, reads their stored state and makes the checks of it
// (run_checks.h); prints the client's version line; checks the room and,
// when the run writes, has `backUp` make the backup (given the stored
// versions, it gives the line that names the backup, or nothing after saying
// why it failed: kExitBackupFailed); then runs the main chain from the start
// version (the stored one without `startVersion`) and the arbitrage chain on
// a connection opened after it, and reads both databases back for the
// verdict, which the outcome carries for the caller to print last.
// kExitNoConnection, when the factory gives no connection, is for the caller
// to report; a step the engine refused ends the run with kExitStepRefused
// and its stop line, without a verdict. Every other refusal comes with its
// line. A rehearsal (Command::Check) makes the checks it takes, sends the
// same statements without the client's pause, and prints no backup line
// when `backUp` gives an empty one.
RunOutcome RunUpgrade(CreateVemraDBFunction factory, std::optional<int32_t> startVersion, DiskRoom& room,
                      uint64_t backupBytes,
                      const std::function<std::optional<std::string>(const StoredVersions&)>& backUp,
                      Command command = Command::Upgrade);

// The line that says where and why a chain of `chainFile` stopped, and what
// to do next.
std::string StopLine(const char* chainFile, const StepStop& stop);

}  // namespace upgrade
