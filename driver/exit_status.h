// The tool's exit statuses. The numbers are part of the interface: scripts
// test them, so a number never changes its meaning; several meanings may
// share one. Each meaning has its own name and its row in ExitStatusMeanings,
// from which the usage lists them.
#pragma once

#include <span>

namespace upgrade {

enum ExitStatus : int {
    kExitDone = 0,
    kExitDatabaseUnreadable = 1,
    kExitLibraryNotBound = 2,
    kExitNoConnection = 3,
    kExitUsageError = 4,
    kExitNoWriteAccess = 5,
    kExitNoMainDatabase = 6,
    kExitDatabaseHeld = 7,
    kExitVersionTableHeld = 7,
    kExitRunLockHeld = 7,
    kExitNoRoom = 8,
    kExitDatabaseDamaged = 9,
    kExitUnknownVersionTable = 9,
    kExitForeignDatabase = 9,
    kExitBackupFailed = 10,
    kExitNoBackupToRestore = 10,
    kExitNameInTheWay = 10,
    kExitRestoreNotFinished = 10,
    kExitStepRefused = 11,
    kExitIncomplete = 12,
};

// One meaning of an exit status, as the usage and the manual give it.
struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
    const char* whatToDo;
};

// Every meaning, by number, in the order the usage lists them.
std::span<const ExitStatusMeaning> ExitStatusMeanings();

}  // namespace upgrade
