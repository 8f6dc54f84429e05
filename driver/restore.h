// --restore: puts a backup set back in phases, each made durable before the
// next, so that a kill or a power cut at any file operation leaves the pair
// as it was or restored, and the next command finishes or undoes it:
// (a) the set checked against its record; (b) the files as they are kept in
// a before-restore set; (c) every file of the set copied to a staging name
// beside its database and read back; (d) the restore record written beside
// the databases, naming the set, the staged files and the live journals to
// move aside; (e) the moves, the live journals aside first; (f) the record
// removed.
#pragma once

#include <string>

#include "driver/exit_status.h"
#include "platform/file_system.h"

namespace upgrade {

inline constexpr char kRestoreRecordName[] = "dbupgrade-restore.txt";
inline constexpr char kStagingEnding[] = ".dbupgrade-restore";

// The checks and the work of --restore after the run lock and the log:
// another program holding a database (7), no such set or a damaged one, or
// a planted name (10), too little room (8), then the restore. `folder` is a
// folder name in dbupgrade-backup/ or a path, as typed; empty for the newest
// verified run backup.
ExitStatus Restore(platform::FileSystem& files, const std::string& folder);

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
