// The way back: both database files copied as one set into
// dbupgrade-backup/<date and time>/ before a run's first write, and put back
// by --restore. A set is made under a temporary name and renamed once every
// file is copied, flushed and compared with its original, so that a folder
// of the final name is always a whole set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace upgrade {

inline constexpr char kBackupDirectory[] = "dbupgrade-backup";
inline constexpr char kBackupDescription[] = "backup.txt";

// The stored versions a run read before its first write; nothing for a
// database without a readable version.
struct StoredVersions {
    std::optional<int32_t> main;
    std::optional<int32_t> arbitrage;
};

// One folder of the tool's naming in dbupgrade-backup/, as its backup.txt
// describes it; no database file of it is opened.
struct BackupFolder {
    std::string name;
    bool beforeRestore = false;
    bool complete = false;  // backup.txt there and every file it names of its size
    std::string time;       // from backup.txt, empty when unknown
    std::string mainVersion;
    std::string arbitrageVersion;
    std::vector<std::pair<std::string, uint64_t>> files;  // file name and size
    uint64_t size = 0;
};

// The folders of the tool's naming in `directory`, oldest first; temporary
// ones of a backup cut off are among them, incomplete.
std::vector<BackupFolder> ListBackups(const std::string& directory = kBackupDirectory);

// The newest complete backup made by a run: what a bare --restore takes.
std::optional<BackupFolder> NewestRunBackup(const std::vector<BackupFolder>& folders);

// Copies both databases, and a -wal file beside either, into a new folder;
// gives its path, or nothing after printing the line that says why (the
// temporary folder removed then).
std::optional<std::string> MakeBackup(const StoredVersions& versions, const std::string& directory = kBackupDirectory);

// The folders a run that ended well removes: all but the newest three
// complete ones and the oldest complete backup of each main stored version.
std::vector<std::string> FoldersToPrune(const std::vector<BackupFolder>& folders);

// Removes FoldersToPrune, naming each on standard error.
void PruneBackups(const std::string& directory = kBackupDirectory);

// The checks and the work of --restore after the run lock and the log:
// another program holding a database (7), no such complete backup (10), too
// little room for the before-restore copy (8), then the restore. `folder` is
// a folder name in dbupgrade-backup/ or a path; empty for the newest.
int Restore(const std::string& folder);

// The lines --status adds about the backups, each ending with a line end;
// nothing when there are none.
std::string BackupStatusLines();

}  // namespace upgrade
