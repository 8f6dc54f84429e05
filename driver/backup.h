// The way back: both database files copied as one verified set into
// dbupgrade-backup/ before a run's first write (driver/backup_set.h), one
// set per upgrade, and the sets pruned after a run that went well so that
// every only copy stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/backup_set.h"
#include "driver/database_files.h"
#include "driver/exit_status.h"
#include "platform/file_system.h"

namespace upgrade {

// What a run that ends unfinished leaves in dbupgrade-backup/: the set made
// before the upgrade began and the files as the run left them, so that the
// next run, which continues the upgrade, takes no second backup.
inline constexpr char kUnfinishedRecordName[] = "unfinished-upgrade.txt";

// The backup of one run. Made before the run opens the databases: it reads
// what an earlier unfinished run left and compares the files with it.
class RunBackup {
public:
    explicit RunBackup(platform::FileSystem& files);

    // What a new backup takes on the volume; 0 when the earlier one holds.
    uint64_t BytesNeeded() const;

    // Makes the set, or keeps the earlier one when it holds: the line that
    // says which, without its line end; nothing after printing why the set
    // could not be made.
    std::optional<std::string> Take(const StoredVersions& versions);

    // At the end of the run, when Take gave a set: a run that did not go
    // well records the files as it leaves them, one that did forgets the
    // record.
    void RunEnded(ExitStatus status);

private:
    platform::FileSystem& files_;
    std::string heldSet_;        // the earlier set that still holds, or empty
    std::string heldSince_;      // when the run that left the files ended
    std::string takenSet_;       // the set this run relies on, once Take gave it
};

// The sets a run that ended well removes: all but the newest three sound run
// backups, the oldest sound run backup of each pair of versions and the
// newest three sound before-restore sets; of sets with the same contents
// only one, the newest run backup among them if any. Sets cut off while
// being made go; unverified, damaged and unreadable ones stay for a person.
std::vector<std::string> SetsToPrune(const std::vector<BackupSet>& sets);

// Removes SetsToPrune, naming each on standard error.
void PruneBackups(platform::FileSystem& files);

// The lines --status adds about the backups, each ending with a line end;
// every sound set's files are read and checked. Nothing when there are none.
std::string BackupStatusLines(platform::FileSystem& files);

}  // namespace upgrade
