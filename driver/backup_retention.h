// Retention of the backup sets: after a run that went well, the sets that
// no longer hold an only copy go, so that dbupgrade-backup/ does not grow
// with every run.
#pragma once

#include <string>
#include <vector>

#include "driver/backup_set.h"
#include "platform/file_system.h"

namespace upgrade {

// The sets a run that ended well removes: all but the newest three sound run
// backups, the oldest sound run backup of each pair of versions and the
// newest three sound before-restore sets; of sets with the same contents
// only one, the newest run backup among them if any. Sets cut off while
// being made go; unverified, damaged and unreadable ones stay for a person.
std::vector<std::string> SetsToPrune(const std::vector<BackupSet>& sets);

// Removes SetsToPrune, naming each on standard error.
void PruneBackups(platform::FileSystem& files);

}  // namespace upgrade
