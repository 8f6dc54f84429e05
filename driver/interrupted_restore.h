// A restore cut off (driver/restore.h): what it left is found from the
// restore record and the staging names beside the databases, and the next
// command finishes the restore from its record, or clears what it staged
// and leaves the pair as it was.
#pragma once

#include <string>

#include "driver/exit_status.h"
#include "platform/file_system.h"

namespace upgrade {

// Run before every command but --status, under the run lock: a restore
// record left by a restore cut off is finished from its staged files, and
// staged files without a record are removed, the pair left as it was. Gives
// kExitDone when there was nothing to do or it was done (saying so on
// standard error), or the status of a refusal after its line.
ExitStatus FinishInterruptedRestore(platform::FileSystem& files);

// For --status: the line that says a restore was cut off and what the next
// command does about it, with its line end; empty when there is none.
std::string InterruptedRestoreStatus(platform::FileSystem& files);

}  // namespace upgrade
