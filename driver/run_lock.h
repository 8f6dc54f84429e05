// One upgrade run at a time in a directory: a run takes the lock file
// dbupgrade.lock before it writes anything and holds it until it exits. Two
// runs over the same databases send every step twice and double the rows.
#pragma once

#include <string>

namespace upgrade {

inline constexpr char kRunLockFile[] = "dbupgrade.lock";

struct RunLockResult {
    // False when another run holds the lock, or the lock file is one the
    // tool does not trust: this run sends and logs nothing.
    bool mayRun = true;
    // The line for standard error, without its line end: who holds the lock,
    // what stands in the lock file's place, or why the system gave none (the run goes on unguarded); empty when
    // the lock was taken.
    std::string message;
};

// Takes the lock in the working directory for the rest of the process.
RunLockResult LockTheRun();

// Whether a run holds the lock now; the lock file is never created.
bool RunInProgress();

}  // namespace upgrade
