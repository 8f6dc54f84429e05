// The backup of a run: both database files copied as one verified set into
// dbupgrade-backup/ before the run's first write (driver/backup_set.h), one
// set per upgrade, with the record an unfinished run leaves so that the run
// that continues it takes no second backup. The sets a run that went well
// prunes are in driver/backup_retention.h, the lines --status shows of them
// in driver/backup_status.h, both included here for the entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/backup_retention.h"
#include "driver/backup_set.h"
#include "driver/backup_status.h"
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

}  // namespace upgrade
