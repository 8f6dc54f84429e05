#include "driver/restore.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "chains/common/disk_room.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/database_location.h"
#include "driver/mebibytes.h"
#include "driver/restore_moves.h"
#include "driver/restore_record.h"
#include "driver/run_checks.h"
#include "driver/stored_files.h"
#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using namespace restoring;
using Kind = platform::EntryStatus::Kind;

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
            chosen.refusal = Text(Message::kRestoreNoCompleteBackup, {kBackupDirectory});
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
            chosen.refusal = Text(Message::kRestoreNotACompleteBackup, {chosen.shown});
            return chosen;
        }
        chosen.set = *set;
    }
    for (const char* database : kDatabaseFiles) {
        const std::vector<std::string>& absent = chosen.set.record.absent;
        if (FilesOf(chosen.set.record, database).empty() &&
            std::find(absent.begin(), absent.end(), database) == absent.end()) {
            chosen.refusal = Text(Message::kRestoreSetLacksDatabase, {chosen.shown, database, kSetRecordName});
            return chosen;
        }
    }
    // Phase (a).
    VerifyChecksums(files, chosen.directory, chosen.set);
    if (chosen.set.state == BackupSet::State::Damaged) {
        chosen.refusal = Text(Message::kRestoreSetDamaged, {chosen.shown, chosen.set.damage});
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
    return Text(Message::kRestoreStrangerInTheWay, {Narrow(name)});
}

// The databases as the restore finds them: where each is, the files the
// before-restore set takes and their bytes; or the refusal of a pair the
// restore may not touch.
struct Pair {
    std::vector<DatabaseLocation> locations;  // in the order of kDatabaseFiles
    std::vector<SetSource> sources;
    std::vector<std::string> absent;
    uint64_t asTheyAre = 0;
    ExitStatus refusalStatus = kExitDone;
    std::string refusal;
};

Pair Survey(platform::FileSystem& files) {
    Pair pair;
    const auto refuse = [&](ExitStatus status, const std::string& line) {
        pair.refusalStatus = status;
        pair.refusal = line;
        return pair;
    };
    for (const char* database : kDatabaseFiles) {
        DatabaseLocation location = LocateDatabase(files, database);
        if (!location.refusal.empty()) {
            return refuse(kExitNameInTheWay, Text(Message::kRestoreRefusedNothingChanged, {location.refusal}));
        }
        for (const char* ending : kJournalEndings) {
            const fs::path journal = JournalOf(location, ending);
            const Kind kind = files.Status(journal).kind;
            if (kind != Kind::Missing && kind != Kind::Regular) {
                return refuse(kExitNameInTheWay, Text(Message::kRestoreJournalNotRegular, {Narrow(journal)}));
            }
        }
        // Windows refuses to replace or remove a file marked read-only; told
        // before anything is made, not once the moves have begun.
        for (const char* ending : kSetEndings) {
            const std::string file = Narrow(JournalOf(location, ending));
            if (files.Status(JournalOf(location, ending)).readOnly) {
                return refuse(kExitNoWriteAccess, Text(Message::kRestoreReadOnly, {file}));
            }
        }
        if (location.status.kind == Kind::Missing) {
            pair.absent.push_back(database);
        } else {
            for (const char* ending : kSetEndings) {
                const fs::path file = JournalOf(location, ending);
                const platform::EntryStatus status = files.Status(file);
                if (status.kind != Kind::Regular) continue;
                pair.sources.push_back({database + std::string(ending), file});
                pair.asTheyAre += status.size;
            }
        }
        pair.locations.push_back(std::move(location));
    }
    const platform::EntryStatus& mainStatus = pair.locations[0].status;
    const platform::EntryStatus& arbitrageStatus = pair.locations[1].status;
    if (mainStatus.kind == Kind::Regular && arbitrageStatus.kind == Kind::Regular &&
        mainStatus.device == arbitrageStatus.device && mainStatus.file == arbitrageStatus.file) {
        return refuse(kExitBackupFailed, Text(Message::kRestoreSameFile, {kMainDatabaseFile, kArbitrageDatabaseFile}));
    }
    return pair;
}

// The refusal of a name the restore is to create that something not its own
// is in the way of: the restore record, its temporary name or a staging
// name of the chosen set's files. The leftovers of an earlier restore of the
// tool's own go to `leftovers`.
std::string NamesInTheWay(platform::FileSystem& files, const ChosenSet& chosen,
                          const std::vector<DatabaseLocation>& locations, std::vector<fs::path>& leftovers) {
    if (files.Status(kRestoreRecordName).kind != Kind::Missing) {
        return Text(Message::kRestoreRecordInTheWay, {kRestoreRecordName});
    }
    std::string refusal = InTheWay(files, TemporaryRecord(), {}, leftovers);
    for (size_t i = 0; i < locations.size() && refusal.empty(); ++i) {
        for (const SetRecord::File* file : FilesOf(chosen.set.record, kDatabaseFiles[i])) {
            const std::string ending = file->name.substr(std::string(kDatabaseFiles[i]).size());
            refusal = InTheWay(files, StagingOf(JournalOf(locations[i], ending.c_str())), locations[i].status,
                               leftovers);
            if (!refusal.empty()) break;
        }
    }
    return refusal;
}

// The refusal of a directory the restore is to create files in, told before
// the before-restore set is made: the backups' and each database's own,
// where the staged copies and the restore record go. A restore stopped
// there would leave one more before-restore set at each try.
std::string UnwritableDirectory(platform::FileSystem& files, const std::vector<DatabaseLocation>& locations) {
    std::vector<fs::path> directories = {kBackupDirectory, "."};
    for (const DatabaseLocation& location : locations) {
        const fs::path directory = DirectoryOf(JournalOf(location, ""));
        if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
            directories.push_back(directory);
        }
    }
    for (const fs::path& directory : directories) {
        if (files.Status(directory).kind == Kind::Missing) continue;
        const std::string reason = files.CannotCreateFileIn(directory);
        if (reason.empty()) continue;
        const std::string shown = directory == "." ? platform::WorkingDirectory() : Narrow(directory);
        // The reason may be whole sentences, English or Chinese ("\xA1\xA3"
        // is the Chinese full stop in GBK).
        const bool sentence = reason.ends_with('.') || reason.ends_with("\xA1\xA3");
        return Text(sentence ? Message::kRestoreCannotCreateFilesInSentence : Message::kRestoreCannotCreateFilesIn,
                    {shown, reason});
    }
    return {};
}

// Phase (b): the files as they are, kept in a before-restore set.
MadeSet KeepAsTheyAre(platform::FileSystem& files, const Pair& pair) {
    SetRecord versions;
    versions.mainVersion = "not read";
    versions.arbitrageVersion = "not read";
    return MakeSet(files, kBackupDirectory, /*beforeRestore=*/true, pair.sources, pair.absent, versions);
}

// Phase (c): what an earlier restore left removed, then every file of the
// set copied to its staging name, read back and its directory flushed; the
// record of what was staged, and the staging names made (to be removed when
// the restore stops).
struct Staging {
    RestoreRecord record;
    std::vector<fs::path> staged;
    std::string failure;
};

Staging Stage(platform::FileSystem& files, const ChosenSet& chosen, const std::vector<DatabaseLocation>& locations,
              const std::vector<fs::path>& leftovers, const std::string& beforeSet) {
    Staging staging{{chosen.recorded, beforeSet, {}}, {}, RemoveAll(files, leftovers)};
    std::string& failure = staging.failure;
    for (size_t i = 0; i < locations.size() && failure.empty(); ++i) {
        const DatabaseLocation& location = locations[i];
        RestoreRecord::Database database{kDatabaseFiles[i], Narrow(location.file), {}, {}};
        const std::vector<const SetRecord::File*> held = FilesOf(chosen.set.record, database.name);
        database.removed = RemovedBeforeTheMoves(database.target, !held.empty());
        for (const SetRecord::File* file : held) {
            const fs::path name = StagingOf(JournalOf(location, file->name.substr(database.name.size()).c_str()));
            staging.staged.push_back(name);
            const Checksummed copied =
                CopyToNew(files, chosen.directory / chosen.set.name / file->name, name, kOwnFileMode);
            failure = copied.failure;
            // So that the owner's own next command can finish a restore
            // that root began.
            if (failure.empty()) failure = GiveToDirectoryOwner(files, name);
            if (failure.empty() &&
                (copied.size != file->size || (chosen.set.record.verified && copied.checksum != file->checksum))) {
                failure = Text(Message::kRestoreStagedCopyDiffers, {Narrow(name), file->name});
            }
            if (!failure.empty()) break;
            database.staged.push_back({file->name, copied.size, copied.checksum, Narrow(name)});
        }
        staging.record.databases.push_back(std::move(database));
    }
    for (size_t i = 0; i < staging.staged.size() && failure.empty(); ++i) {
        const std::string flushed = files.FlushDirectory(DirectoryOf(staging.staged[i]));
        if (!flushed.empty()) {
            failure = Text(Message::kStoredCannotWrite, {Narrow(DirectoryOf(staging.staged[i])), flushed});
        }
    }
    return staging;
}

// Phase (d): the record `text` written under its temporary name, renamed
// and its directory flushed, so that it lasts before the first move. On a
// failure both names are removed again.
std::string PutRecordInPlace(platform::FileSystem& files, const std::string& text) {
    std::string failure = WriteNewFile(files, TemporaryRecord(), text, kOwnFileMode);
    if (failure.empty()) failure = GiveToDirectoryOwner(files, TemporaryRecord());
    if (failure.empty()) {
        const std::string renamed = files.Rename(TemporaryRecord(), kRestoreRecordName);
        if (!renamed.empty()) failure = Text(Message::kStoredCannotRename, {Narrow(TemporaryRecord()), renamed});
    }
    if (failure.empty()) {
        const std::string flushed = files.FlushDirectory(".");
        if (!flushed.empty()) failure = Text(Message::kRestoreCannotWriteWorkingDirectory, {flushed});
    }
    if (!failure.empty()) RemoveAll(files, {TemporaryRecord(), platform::SystemPath(kRestoreRecordName)});
    return failure;
}

}  // namespace

ExitStatus Restore(platform::FileSystem& files, const std::string& folder) {
    // The checks of the set and the pair, after those of the run's table:
    // each refuses with its status and line before anything is made or
    // changed.
    const std::string backups = BackupDirectoryRefusal(files);
    if (!backups.empty()) return Refuse({kExitNameInTheWay, Text(Message::kRestoreRefusedNothingChanged, {backups})});
    ChosenSet chosen = ChooseSet(files, folder);
    if (!chosen.refusal.empty()) return Refuse({kExitNoBackupToRestore, chosen.refusal});
    const Pair pair = Survey(files);
    if (!pair.refusal.empty()) return Refuse({pair.refusalStatus, pair.refusal});
    const uint64_t asTheyAre = pair.asTheyAre;
    // The before-restore set takes the files as they are; the staged copies
    // stand beside them until the moves.
    const uint64_t needed = asTheyAre + chosen.set.size + kRoomMargin;
    const std::optional<uint64_t> available = platform::SpaceAvailableFor(kMainDatabaseFile);
    if (available && *available < needed) {
        return Refuse({kExitNoRoom,
                       Text(Message::kRestoreTooLittleRoom,
                            {platform::WorkingDirectory(), Mebibytes(needed, Rounding::Up),
                             Mebibytes(kRoomMargin, Rounding::Up), Mebibytes(*available, Rounding::Down)})});
    }
    std::vector<fs::path> leftovers;
    const std::string inTheWay = NamesInTheWay(files, chosen, pair.locations, leftovers);
    if (!inTheWay.empty()) return Refuse({kExitNameInTheWay, inTheWay});
    const std::string unwritable = UnwritableDirectory(files, pair.locations);
    if (!unwritable.empty()) return Refuse({kExitNoWriteAccess, unwritable});

    // Phase (b).
    const MadeSet before = KeepAsTheyAre(files, pair);
    if (!before.failure.empty()) {
        return Refuse({kExitBackupFailed, Text(Message::kRestoreCopyBeforeFailed, {before.failure})});
    }
    const std::string kept = std::string(kBackupDirectory) + "/" + before.name;

    // Phase (c); from here on a restore that stops removes what it staged.
    const Staging staging = Stage(files, chosen, pair.locations, leftovers, before.name);
    const auto stopped = [&](ExitStatus status, const std::string& line) {
        RemoveAll(files, staging.staged);
        return Refuse({status, line});
    };
    const auto stoppedBeforeAnyChange = [&](const std::string& failure) {
        return stopped(kExitBackupFailed, Text(Message::kRestoreStoppedBeforeAnyChange, {failure, kept}));
    };
    if (!staging.failure.empty()) return stoppedBeforeAnyChange(staging.failure);
    if (const CheckResult held = DatabaseHeld({.files = files})) return stopped(held->status, held->line);

    // Phase (d).
    const std::string text = FormatRestoreRecord(staging.record);
    if (!ParseRestoreRecord(text)) {
        return stopped(kExitBackupFailed, Text(Message::kRestorePathNotRecordable, {kRestoreRecordName}));
    }
    const std::string recordFailure = PutRecordInPlace(files, text);
    if (!recordFailure.empty()) return stoppedBeforeAnyChange(recordFailure);

    // Phases (e) and (f).
    const std::string failure = Finish(files, staging.record);
    if (!failure.empty()) {
        return Refuse(
            {kExitRestoreNotFinished, Text(Message::kRestoreStoppedPartWay, {failure, kRestoreRecordName, kept})});
    }
    PrintError(Text(Message::kRestoreDone, {chosen.shown, EscapeStoredText(chosen.set.record.localTime),
                                            RestoredFiles(staging.record), kept}) +
               "\n");
    return kExitDone;
}

}  // namespace upgrade
