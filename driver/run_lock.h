// One upgrade run at a time in a directory: a run takes the lock file
// dbupgrade.lock before it writes anything and holds it until it exits. Two
// runs over the same databases send every step twice and double the rows.
#pragma once

#include <string>

#include "driver/refusal.h"

namespace upgrade {

inline constexpr char kRunLockFile[] = "dbupgrade.lock";

struct RunLockResult {
    // When another run holds the lock, or the lock file is one the tool does
    // not trust: this run sends and logs nothing.
    CheckResult refusal;
    // Why the system gave no lock, when the run goes on unguarded; without
    // its line end.
    std::string warning;
};

// Takes the lock in the working directory for the rest of the process.
RunLockResult LockTheRun();

// Whether a run holds the lock now; the lock file is never created.
bool RunInProgress();

}  // namespace upgrade
