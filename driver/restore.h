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
// What the next command does about a restore cut off, for the entry point
// and --status.
#include "driver/interrupted_restore.h"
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

}  // namespace upgrade
