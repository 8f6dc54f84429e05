#include "driver/restore.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "chains/common/disk_room.h"
#include "console/console.h"
#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/database_location.h"
#include "driver/mebibytes.h"
#include "driver/restore_record.h"
#include "driver/run_checks.h"
#include "driver/stored_files.h"
#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

constexpr uint64_t kRecordLimit = 64 * 1024;
// The mode of a database restored where there was none, as the engine
// creates one.
constexpr uint32_t kNewDatabaseMode = 0644;

ExitStatus Refused(ExitStatus status, const std::string& line) {
    PrintError(line + "\n");
    return status;
}

std::string Narrow(const fs::path& path) { return platform::NarrowName(path); }

fs::path StagingOf(fs::path file) {
    file += kStagingEnding;
    return file;
}

fs::path DirectoryOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

fs::path TemporaryRecord() { return platform::SystemPath(std::string(kRestoreRecordName) + kPartialEnding); }

// The file a staged one replaces: the database or its journal.
fs::path Destination(const RestoreRecord::Database& database, const RestoreRecord::Staged& staged) {
    return platform::SystemPath(database.target + staged.name.substr(database.name.size()));
}

// The files `record` holds of `database`, the database first.
std::vector<const SetRecord::File*> FilesOf(const SetRecord& record, const std::string& database) {
    std::vector<const SetRecord::File*> held;
    for (const char* ending : kSetEndings) {
        const auto file = std::find_if(record.files.begin(), record.files.end(),
                                       [&](const SetRecord::File& file) { return file.name == database + ending; });
        if (file != record.files.end()) held.push_back(&*file);
    }
    return held;
}

// A file the tool may take for one a restore of its own left: a regular
// file of the runner or of the folder's owner, or of the owner of the
// database it replaces, whom a restore gives its staged files before it
// moves them.
bool LeftByARestore(platform::FileSystem& files, const platform::EntryStatus& status,
                    const platform::EntryStatus& database) {
    return status.kind == Kind::Regular && (OwnedByRunnerOrDirectoryOwner(files, status) ||
                                            (database.kind == Kind::Regular && status.owner == database.owner));
}

// The staging names a restore uses beside a database.
std::vector<fs::path> StagingNames(const DatabaseLocation& location) {
    std::vector<fs::path> names;
    for (const char* ending : kSetEndings) names.push_back(StagingOf(JournalOf(location, ending)));
    return names;
}

std::string Listed(const std::vector<fs::path>& paths) {
    std::string list;
    for (const fs::path& path : paths) list += (list.empty() ? "" : ", ") + Narrow(path);
    return list;
}

// Removes the files and makes their removal last; what could not be
// removed, with why.
std::string RemoveAll(platform::FileSystem& files, const std::vector<fs::path>& paths) {
    std::string failures;
    for (const fs::path& path : paths) {
        if (files.Status(path).kind == Kind::Missing) continue;
        const std::string failure = files.Remove(path);
        if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + Narrow(path) + ": " + failure;
    }
    for (const fs::path& path : paths) files.FlushDirectory(DirectoryOf(path));
    return failures;
}

// What a restore record's restore puts in place, for its lines.
std::string RestoredFiles(const RestoreRecord& record) {
    std::string list;
    for (const RestoreRecord::Database& database : record.databases) {
        if (database.staged.empty()) list += (list.empty() ? "" : ", ") + database.name + " (none in the backup)";
        for (const RestoreRecord::Staged& staged : database.staged) {
            list += (list.empty() ? "" : ", ") + staged.name + " (" + std::to_string(staged.size) + " bytes)";
        }
    }
    return list;
}

// The owner, group and mode a restored file takes: those of the database it
// replaces, which the engine gives its journals too; the folder's owner and
// kNewDatabaseMode where there was none.
struct Ownership {
    uint32_t owner;
    uint32_t group;
    uint32_t mode;
};

Ownership OwnershipFor(platform::FileSystem& files, const platform::EntryStatus& replaced) {
    if (replaced.kind == Kind::Regular) return {replaced.owner, replaced.group, replaced.mode & 0777};
    const platform::EntryStatus folder = files.Status(".");
    return {folder.owner, folder.group, kNewDatabaseMode};
}

// Gives the staged file its ownership, then moves it over `destination` in
// one step.
std::string MoveIn(platform::FileSystem& files, const fs::path& staging, const fs::path& destination,
                   const Ownership& ownership) {
    const platform::Opened opened = files.OpenToRead(staging);
    if (!opened.failure.empty()) return "cannot read " + Narrow(staging) + ": " + opened.failure;
    OpenFile staged(files, opened.handle);
    Ownership given = ownership;
    // A user who may not give files away keeps them, with the mode alone
    // taken over.
    if (!files.MayGiveAway()) {
        const platform::EntryStatus own = files.StatusOf(staged.handle());
        given.owner = own.owner;
        given.group = own.group;
    }
    std::string failure = files.SetOwnerAndMode(staged.handle(), given.owner, given.group, given.mode);
    if (failure.empty()) failure = files.Flush(staged.handle());
    const std::string closed = staged.Close();
    if (failure.empty()) failure = closed;
    if (!failure.empty()) {
        return "cannot give " + Narrow(staging) + " the owner and mode of " + Narrow(destination) + ": " + failure;
    }
    // Replace keeps the replaced file's security on Windows.
    failure = files.Status(destination).kind == Kind::Missing ? files.Rename(staging, destination)
                                                              : files.Replace(staging, destination);
    return failure.empty() ? failure : "cannot move " + Narrow(staging) + " to " + Narrow(destination) + ": " + failure;
}

// The moves of one database, each made to last before the next: its
// journals out, then the staged database in, then the set's journals, so
// that the database never stands beside a journal of another. Picks up
// where a restore cut off left it: a staged database that is gone was moved
// in after the journals went, and the set's journals that are gone followed.
std::string MoveDatabase(platform::FileSystem& files, const RestoreRecord::Database& database) {
    const fs::path target = platform::SystemPath(database.target);
    const fs::path directory = DirectoryOf(target);
    const auto flush = [&] {
        const std::string failure = files.FlushDirectory(directory);
        return failure.empty() ? failure : "cannot write " + Narrow(directory) + ": " + failure;
    };
    const Ownership ownership = OwnershipFor(files, files.Status(target));
    const bool databaseMoved = !database.staged.empty() &&
                               files.Status(platform::SystemPath(database.staged[0].staging)).kind == Kind::Missing;
    if (!databaseMoved) {
        for (const std::string& removed : database.removed) {
            const fs::path path = platform::SystemPath(removed);
            if (files.Status(path).kind == Kind::Missing) continue;
            const std::string failure = files.Remove(path);
            if (!failure.empty()) return "cannot remove " + removed + ": " + failure;
        }
        const std::string failure = flush();
        if (!failure.empty()) return failure;
    }
    for (const RestoreRecord::Staged& staged : database.staged) {
        const fs::path staging = platform::SystemPath(staged.staging);
        if (files.Status(staging).kind == Kind::Missing) continue;
        std::string failure = MoveIn(files, staging, Destination(database, staged), ownership);
        if (failure.empty()) failure = flush();
        if (!failure.empty()) return failure;
    }
    return {};
}

// Phases (e) and (f): the moves of both databases, then the record removed.
std::string Finish(platform::FileSystem& files, const RestoreRecord& record) {
    for (const RestoreRecord::Database& database : record.databases) {
        const std::string failure = MoveDatabase(files, database);
        if (!failure.empty()) return failure;
    }
    std::string failure = files.Remove(kRestoreRecordName);
    if (failure.empty()) failure = files.FlushDirectory(".");
    return failure.empty() ? failure : std::string("cannot remove ") + kRestoreRecordName + ": " + failure;
}

// The staging names and the temporary record that a restore cut off before
// its record was in place may have left, of the tool's own.
std::vector<fs::path> Leftovers(platform::FileSystem& files) {
    std::vector<fs::path> found;
    const platform::EntryStatus temporary = files.Status(TemporaryRecord());
    if (temporary.kind == Kind::Regular && OwnedByRunnerOrDirectoryOwner(files, temporary)) {
        found.push_back(TemporaryRecord());
    }
    for (const char* name : kDatabaseFiles) {
        const DatabaseLocation location = LocateDatabase(files, name);
        if (!location.refusal.empty()) continue;
        for (const fs::path& staging : StagingNames(location)) {
            if (LeftByARestore(files, files.Status(staging), location.status)) found.push_back(staging);
        }
    }
    return found;
}

// Why a restore record cannot be trusted to finish from; empty when it can:
// it names a set that is there and the databases where they are, and every
// staged file is the set's, or was moved in and its destination is.
std::string Distrust(platform::FileSystem& files, const RestoreRecord& record) {
    const fs::path folder = platform::SystemPath(record.set);
    const fs::path directory = DirectoryOf(folder);
    const std::vector<BackupSet> sets = ListSets(files, directory);
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const BackupSet& listed) {
        return listed.name == Narrow(folder.filename()) && !listed.partial &&
               (listed.state == BackupSet::State::Sound || listed.state == BackupSet::State::Unverified);
    });
    if (set == sets.end()) return "the backup it names, " + record.set + ", is not there or not whole";
    for (const RestoreRecord::Database& database : record.databases) {
        const DatabaseLocation location = LocateDatabase(files, database.name);
        if (!location.refusal.empty()) return location.refusal;
        if (Narrow(location.file) != database.target) return database.name + " is no longer at " + database.target;
        const std::vector<const SetRecord::File*> held = FilesOf(set->record, database.name);
        if (held.size() != database.staged.size()) return "it does not match " + record.set;
        for (size_t i = 0; i < held.size(); ++i) {
            const RestoreRecord::Staged& staged = database.staged[i];
            std::string expected = held[i]->checksum;
            if (expected.empty()) expected = ChecksumOf(files, directory / set->name / held[i]->name).checksum;
            if (staged.name != held[i]->name || staged.size != held[i]->size || staged.checksum != expected) {
                return "it does not match " + record.set;
            }
            fs::path checked = platform::SystemPath(staged.staging);
            const platform::EntryStatus status = files.Status(checked);
            if (status.kind == Kind::Missing) {
                checked = Destination(database, staged);
            } else if (!LeftByARestore(files, status, location.status)) {
                return Narrow(checked) + " is not a file a restore of dbupgrade staged";
            }
            const Checksummed now = ChecksumOf(files, checked);
            if (now.size != staged.size || now.checksum != staged.checksum) {
                return Narrow(checked) + " is not " + staged.name + " of " + record.set;
            }
        }
    }
    return {};
}

struct Interrupted {
    enum class Kind { None, Record, UntrustedRecord, Leftovers };
    Kind kind = Kind::None;
    RestoreRecord record;
    std::string distrust;
    bool recordOurs = false;  // a regular file of the runner or the folder's owner
    std::vector<fs::path> leftovers;
};

// What a restore cut off left; nothing is changed.
Interrupted Examine(platform::FileSystem& files) {
    Interrupted found;
    const platform::EntryStatus status = files.Status(kRestoreRecordName);
    if (status.kind == Kind::Missing) {
        found.leftovers = Leftovers(files);
        found.kind = found.leftovers.empty() ? Interrupted::Kind::None : Interrupted::Kind::Leftovers;
        return found;
    }
    found.recordOurs = status.kind == Kind::Regular && OwnedByRunnerOrDirectoryOwner(files, status);
    if (!found.recordOurs) {
        found.distrust = "it is not a file of the user running dbupgrade or of the folder's owner";
    } else {
        const FileText text = ReadSmallFile(files, kRestoreRecordName, kRecordLimit);
        const std::optional<RestoreRecord> record =
            text.failure.empty() ? ParseRestoreRecord(text.bytes) : std::nullopt;
        if (!text.failure.empty()) {
            found.distrust = text.failure;
        } else if (!record) {
            found.distrust = "it is torn or not a restore record of dbupgrade";
        } else {
            found.record = *record;
            // It quotes what the record says, which anyone could have written.
            found.distrust = EscapeStoredText(Distrust(files, *record));
        }
    }
    if (found.distrust.empty()) {
        found.kind = Interrupted::Kind::Record;
        return found;
    }
    found.kind = Interrupted::Kind::UntrustedRecord;
    found.leftovers = Leftovers(files);
    return found;
}

// The set --restore puts back, with the names its lines and its record give
// it.
struct ChosenSet {
    fs::path directory;  // that holds the set
    BackupSet set;
    std::string shown;     // a name as dbupgrade-backup/NAME, a path as typed
    std::string recorded;  // the set's folder for the restore record
    std::string refusal;
};

ChosenSet ChooseSet(platform::FileSystem& files, const std::string& folder) {
    ChosenSet chosen;
    if (folder.empty()) {
        const std::vector<BackupSet> sets = ListSets(files);
        const BackupSet* newest = NewestRunBackup(sets);
        if (newest == nullptr) {
            chosen.refusal =
                std::string("There is no complete backup in ") + kBackupDirectory + ": nothing was changed.";
            return chosen;
        }
        chosen.directory = kBackupDirectory;
        chosen.set = *newest;
        chosen.shown = std::string(kBackupDirectory) + "/" + newest->name;
        chosen.recorded = chosen.shown;
    } else {
        // "NAME/" names the folder NAME.
        fs::path typed = platform::SystemPath(folder);
        while (!typed.has_filename() && typed.has_relative_path()) typed = typed.parent_path();
        const std::string name = Narrow(typed.filename());
        const bool inBackups =
            !typed.has_parent_path() && files.Status(fs::path(kBackupDirectory) / typed).kind != Kind::Missing;
        chosen.directory = inBackups ? fs::path(kBackupDirectory) : DirectoryOf(typed);
        chosen.shown = inBackups ? std::string(kBackupDirectory) + "/" + name : folder;
        chosen.recorded = inBackups ? chosen.shown : Narrow(typed);
        const std::vector<BackupSet> sets = ListSets(files, chosen.directory);
        const auto set = std::find_if(sets.begin(), sets.end(), [&](const BackupSet& listed) {
            return listed.name == name && !listed.partial && listed.state != BackupSet::State::Incomplete;
        });
        if (set == sets.end()) {
            chosen.refusal = chosen.shown + " is not a complete backup of dbupgrade: nothing was changed.";
            return chosen;
        }
        chosen.set = *set;
    }
    for (const char* database : kDatabaseFiles) {
        const std::vector<std::string>& absent = chosen.set.record.absent;
        if (FilesOf(chosen.set.record, database).empty() &&
            std::find(absent.begin(), absent.end(), database) == absent.end()) {
            chosen.refusal = chosen.shown + " does not hold " + database + ", and its " + kSetRecordName +
                             " does not record it as absent: nothing was changed.";
            return chosen;
        }
    }
    // Phase (a).
    VerifyChecksums(files, chosen.directory, chosen.set);
    if (chosen.set.state == BackupSet::State::Damaged) {
        chosen.refusal = chosen.shown + " is damaged: " + chosen.set.damage + "; nothing was changed.";
    }
    return chosen;
}

// A name the restore is to create that something is in the way of: nothing
// when it is free or a leftover of the tool's own (added to `leftovers`),
// the refusal otherwise.
std::string InTheWay(platform::FileSystem& files, const fs::path& name, const platform::EntryStatus& database,
                     std::vector<fs::path>& leftovers) {
    const platform::EntryStatus status = files.Status(name);
    if (status.kind == Kind::Missing) return {};
    if (LeftByARestore(files, status, database)) {
        leftovers.push_back(name);
        return {};
    }
    return Narrow(name) +
           " is in the way of the restore, and it is a link, not a regular file, or another user's: move it away, "
           "then run dbupgrade --restore again; nothing was changed.";
}

}  // namespace

ExitStatus Restore(platform::FileSystem& files, const std::string& folder) {
    const std::string held = HeldDatabaseRefusal();
    if (!held.empty()) return Refused(kExitDatabaseBusy, held);
    const std::string backups = BackupDirectoryRefusal(files);
    if (!backups.empty()) return Refused(kExitBackupFailed, backups + "; nothing was changed.");
    ChosenSet chosen = ChooseSet(files, folder);
    if (!chosen.refusal.empty()) return Refused(kExitBackupFailed, chosen.refusal);

    std::vector<DatabaseLocation> locations;
    std::vector<SetSource> sources;
    std::vector<std::string> absent;
    uint64_t asTheyAre = 0;
    for (const char* database : kDatabaseFiles) {
        DatabaseLocation location = LocateDatabase(files, database);
        if (!location.refusal.empty()) return Refused(kExitBackupFailed, location.refusal + "; nothing was changed.");
        for (const char* ending : kJournalEndings) {
            const fs::path journal = JournalOf(location, ending);
            const Kind kind = files.Status(journal).kind;
            if (kind != Kind::Missing && kind != Kind::Regular) {
                return Refused(kExitBackupFailed, Narrow(journal) + " is not a regular file: nothing was changed.");
            }
        }
        // Windows refuses to replace or remove a file marked read-only; told
        // before anything is made, not once the moves have begun.
        for (const char* ending : kSetEndings) {
            const std::string file = Narrow(JournalOf(location, ending));
            if (files.Status(JournalOf(location, ending)).readOnly) {
                return Refused(kExitNoWriteAccess, file + " is marked read-only (attrib -r " + file +
                                                       " clears that): nothing was changed.");
            }
        }
        if (location.status.kind == Kind::Missing) {
            absent.push_back(database);
        } else {
            for (const char* ending : kSetEndings) {
                const fs::path file = JournalOf(location, ending);
                const platform::EntryStatus status = files.Status(file);
                if (status.kind != Kind::Regular) continue;
                sources.push_back({database + std::string(ending), file});
                asTheyAre += status.size;
            }
        }
        locations.push_back(std::move(location));
    }
    const platform::EntryStatus& mainStatus = locations[0].status;
    const platform::EntryStatus& arbitrageStatus = locations[1].status;
    if (mainStatus.kind == Kind::Regular && arbitrageStatus.kind == Kind::Regular &&
        mainStatus.device == arbitrageStatus.device && mainStatus.file == arbitrageStatus.file) {
        return Refused(kExitBackupFailed, std::string(kMainDatabaseFile) + " and " + kArbitrageDatabaseFile +
                                              " are the same file: nothing was changed.");
    }

    // The before-restore set takes the files as they are; the staged copies
    // stand beside them until the moves.
    const uint64_t needed = asTheyAre + chosen.set.size + kRoomMargin;
    const std::optional<uint64_t> available = platform::SpaceAvailableFor(kMainDatabaseFile);
    if (available && *available < needed) {
        return Refused(kExitNoRoom, "Too little room on the volume of " + platform::WorkingDirectory() +
                                        ": the restore needs " + Mebibytes(needed, Rounding::Up) +
                                        " (a copy of the databases as they are, the backup's files and " +
                                        Mebibytes(kRoomMargin, Rounding::Up) + "), " +
                                        Mebibytes(*available, Rounding::Down) +
                                        " are free; free space there and run dbupgrade --restore again.");
    }

    std::vector<fs::path> leftovers;
    if (files.Status(kRestoreRecordName).kind != Kind::Missing) {
        return Refused(kExitBackupFailed, std::string(kRestoreRecordName) +
                                              " is in the way of the restore: move it away, then run dbupgrade "
                                              "--restore again; nothing was changed.");
    }
    std::string refusal = InTheWay(files, TemporaryRecord(), {}, leftovers);
    for (size_t i = 0; i < locations.size() && refusal.empty(); ++i) {
        for (const SetRecord::File* file : FilesOf(chosen.set.record, kDatabaseFiles[i])) {
            const std::string ending = file->name.substr(std::string(kDatabaseFiles[i]).size());
            refusal =
                InTheWay(files, StagingOf(JournalOf(locations[i], ending.c_str())), locations[i].status, leftovers);
            if (!refusal.empty()) break;
        }
    }
    if (!refusal.empty()) return Refused(kExitBackupFailed, refusal);

    // Phase (b).
    SetRecord versions;
    versions.mainVersion = "not read";
    versions.arbitrageVersion = "not read";
    const MadeSet before = MakeSet(files, kBackupDirectory, /*beforeRestore=*/true, sources, absent, versions);
    if (!before.failure.empty()) {
        return Refused(kExitBackupFailed, "The copy of the databases before the restore failed: " + before.failure +
                                              ". Nothing was changed.");
    }
    const std::string kept = std::string(kBackupDirectory) + "/" + before.name;

    // Phase (c).
    std::string failure = RemoveAll(files, leftovers);
    RestoreRecord record{chosen.recorded, before.name, {}};
    std::vector<fs::path> staged;
    for (size_t i = 0; i < locations.size() && failure.empty(); ++i) {
        const DatabaseLocation& location = locations[i];
        RestoreRecord::Database database{kDatabaseFiles[i], Narrow(location.file), {}, {}};
        const std::vector<const SetRecord::File*> held = FilesOf(chosen.set.record, database.name);
        database.removed = RemovedBeforeTheMoves(database.target, !held.empty());
        for (const SetRecord::File* file : held) {
            const fs::path staging = StagingOf(JournalOf(location, file->name.substr(database.name.size()).c_str()));
            staged.push_back(staging);
            const Checksummed copied =
                CopyToNew(files, chosen.directory / chosen.set.name / file->name, staging, kOwnFileMode);
            failure = copied.failure;
            // So that the owner's own next command can finish a restore
            // that root began.
            if (failure.empty()) failure = GiveToDirectoryOwner(files, staging);
            if (failure.empty() &&
                (copied.size != file->size || (chosen.set.record.verified && copied.checksum != file->checksum))) {
                failure = Narrow(staging) + " does not match " + file->name + " of the backup";
            }
            if (!failure.empty()) break;
            database.staged.push_back({file->name, copied.size, copied.checksum, Narrow(staging)});
        }
        record.databases.push_back(std::move(database));
    }
    for (size_t i = 0; i < staged.size() && failure.empty(); ++i) {
        const std::string flushed = files.FlushDirectory(DirectoryOf(staged[i]));
        if (!flushed.empty()) failure = "cannot write " + Narrow(DirectoryOf(staged[i])) + ": " + flushed;
    }
    const auto stopped = [&](ExitStatus status, const std::string& line) {
        RemoveAll(files, staged);
        return Refused(status, line);
    };
    if (!failure.empty()) {
        return stopped(kExitBackupFailed, "The restore stopped before it changed anything: " + failure +
                                              ". The databases are as they were (a copy is in " + kept + ").");
    }
    const std::string heldNow = HeldDatabaseRefusal();
    if (!heldNow.empty()) return stopped(kExitDatabaseBusy, heldNow);

    // Phase (d): the record in place and lasting before the first move.
    const std::string text = FormatRestoreRecord(record);
    if (!ParseRestoreRecord(text)) {
        return stopped(kExitBackupFailed, "A path of the databases cannot be written in " +
                                              std::string(kRestoreRecordName) + ": nothing was changed.");
    }
    failure = WriteNewFile(files, TemporaryRecord(), text, kOwnFileMode);
    if (failure.empty()) failure = GiveToDirectoryOwner(files, TemporaryRecord());
    if (failure.empty()) {
        const std::string renamed = files.Rename(TemporaryRecord(), kRestoreRecordName);
        if (!renamed.empty()) failure = "cannot rename " + Narrow(TemporaryRecord()) + ": " + renamed;
    }
    if (failure.empty()) {
        const std::string flushed = files.FlushDirectory(".");
        if (!flushed.empty()) failure = "cannot write the working directory: " + flushed;
    }
    if (!failure.empty()) {
        RemoveAll(files, {TemporaryRecord(), platform::SystemPath(kRestoreRecordName)});
        return stopped(kExitBackupFailed, "The restore stopped before it changed anything: " + failure +
                                              ". The databases are as they were (a copy is in " + kept + ").");
    }

    // Phases (e) and (f).
    failure = Finish(files, record);
    if (!failure.empty()) {
        return Refused(kExitBackupFailed, "The restore stopped part way: " + failure + ". " + kRestoreRecordName +
                                              " keeps what is left to do, and the next dbupgrade command finishes "
                                              "it; the files as they were are in " +
                                              kept + ".");
    }
    PrintError("Restored the backup " + chosen.shown + " of " + EscapeStoredText(chosen.set.record.localTime) +
               ": " + RestoredFiles(record) + ". The files as they were before the restore are in " + kept + ".\n");
    return kExitDone;
}

ExitStatus FinishInterruptedRestore(platform::FileSystem& files) {
    const Interrupted found = Examine(files);
    switch (found.kind) {
        case Interrupted::Kind::None:
            return kExitDone;
        case Interrupted::Kind::Leftovers: {
            const std::string failures = RemoveAll(files, found.leftovers);
            PrintError("A restore was cut off before it changed the databases; what it had staged is removed: " +
                       Listed(found.leftovers) + (failures.empty() ? "" : " (but not " + failures + ")") + ".\n");
            return kExitDone;
        }
        case Interrupted::Kind::UntrustedRecord: {
            std::string line = std::string(kRestoreRecordName) + " is not trusted (" + found.distrust +
                               "): it is ignored, and the databases are left as they are";
            std::vector<fs::path> removed = found.leftovers;
            if (found.recordOurs) removed.push_back(platform::SystemPath(kRestoreRecordName));
            const std::string failures = RemoveAll(files, removed);
            if (!removed.empty()) line += "; removed " + Listed(removed);
            if (!failures.empty()) line += " (but not " + failures + ")";
            if (!found.recordOurs) line += "; move it away";
            PrintError(line + ".\n");
            return kExitDone;
        }
        case Interrupted::Kind::Record:
            break;
    }
    const std::string held = HeldDatabaseRefusal();
    if (!held.empty()) return Refused(kExitDatabaseBusy, held);
    const std::string failure = Finish(files, found.record);
    if (!failure.empty()) {
        return Refused(kExitBackupFailed,
                       "A restore of " + found.record.set + " was cut off and cannot be finished: " + failure + ". " +
                           kRestoreRecordName + " keeps what is left to do; the files as they were are in " +
                           kBackupDirectory + "/" + found.record.before + ".");
    }
    PrintError("A restore of " + found.record.set + " was cut off; it is finished now: " + RestoredFiles(found.record) +
               ". The files as they were before the restore are in " + kBackupDirectory + "/" + found.record.before +
               ".\n");
    return kExitDone;
}

std::string InterruptedRestoreStatus(platform::FileSystem& files) {
    const Interrupted found = Examine(files);
    switch (found.kind) {
        case Interrupted::Kind::None:
            return {};
        case Interrupted::Kind::Leftovers:
            return "A restore was cut off before it changed the databases; dbupgrade and dbupgrade --restore "
                   "remove what it staged first: " +
                   Listed(found.leftovers) + ".\n";
        case Interrupted::Kind::UntrustedRecord:
            return std::string(kRestoreRecordName) + " is not trusted (" + found.distrust +
                   "); dbupgrade and dbupgrade --restore ignore it" + (found.recordOurs ? " and remove it" : "") +
                   ".\n";
        case Interrupted::Kind::Record:
            break;
    }
    return "A restore of " + found.record.set + " was cut off; dbupgrade and dbupgrade --restore finish it first.\n";
}

}  // namespace upgrade
