// What a new restore (driver/restore.cpp) and the finishing of one cut off
// (driver/interrupted_restore.cpp) share: the names a restore uses beside
// the databases, the removal of what it staged, and its last phases, the
// moves (e) and the record removed (f).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "driver/backup_set.h"
#include "driver/exit_status.h"
#include "driver/restore_record.h"
#include "platform/file_system.h"

namespace upgrade::restoring {

std::string Narrow(const std::filesystem::path& path);

// The staging name of a database or journal: its name with kStagingEnding.
std::filesystem::path StagingOf(std::filesystem::path file);

std::filesystem::path DirectoryOf(const std::filesystem::path& file);

// The name the restore record is written under before it is renamed.
std::filesystem::path TemporaryRecord();

// The file a staged one replaces: the database or its journal.
std::filesystem::path Destination(const RestoreRecord::Database& database, const RestoreRecord::Staged& staged);

// The files `record` holds of `database`, the database first.
std::vector<const SetRecord::File*> FilesOf(const SetRecord& record, const std::string& database);

// A file the tool may take for one a restore of its own left: a regular
// file of the runner or of the folder's owner, or of the owner of the
// database it replaces, whom a restore gives its staged files before it
// moves them.
bool LeftByARestore(platform::FileSystem& files, const platform::EntryStatus& status,
                    const platform::EntryStatus& database);

// Removes the files and makes their removal last; what could not be
// removed, with why.
std::string RemoveAll(platform::FileSystem& files, const std::vector<std::filesystem::path>& paths);

// What a restore record's restore puts in place, for its lines.
std::string RestoredFiles(const RestoreRecord& record);

// Phases (e) and (f): the moves of both databases, then the record removed.
// Picks up where a restore cut off left them. The failure, "" when done.
std::string Finish(platform::FileSystem& files, const RestoreRecord& record);

}  // namespace upgrade::restoring
