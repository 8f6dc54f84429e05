// --restore: puts a backup set back in phases, each made durable before the
// next, so that a kill or a power cut at any file operation leaves the pair
// as it was or restored, and the next command finishes or undoes it:
// (a) the set checked against its record; (b) the files as they are kept in
// a before-restore set; (c) every file of the set copied to a staging name
// beside its database and read back; (d) the restore record written beside
// the databases, naming the set, the staged files and the live journals to
// move aside; (e) the moves, the live journals aside first; (f) the record
// removed. The last two phases, and the finishing of a restore cut off, are
// in driver/restore_moves.h and driver/interrupted_restore.h.
#pragma once

#include <string>

#include "driver/exit_status.h"
#include "platform/file_system.h"

namespace upgrade {

// The checks and the work of --restore after the run lock, the log and the
// checks of the run's table (run_checks.h): no such set or a damaged one,
// or a planted name (10), too little room (8), then the restore. `folder` is a
// folder name in dbupgrade-backup/ or a path, as typed; empty for the newest
// verified run backup.
ExitStatus Restore(platform::FileSystem& files, const std::string& folder);

}  // namespace upgrade
