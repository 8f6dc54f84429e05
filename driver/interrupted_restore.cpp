#include "driver/interrupted_restore.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/database_files.h"
#include "driver/database_location.h"
#include "driver/restore_moves.h"
#include "driver/restore_record.h"
#include "driver/run_checks.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using namespace restoring;
using Kind = platform::EntryStatus::Kind;

constexpr uint64_t kRecordLimit = 64 * 1024;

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

}  // namespace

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
    if (const CheckResult held = DatabaseHeld({.files = files})) return Refuse(*held);
    const std::string failure = Finish(files, found.record);
    if (!failure.empty()) {
        return Refuse({kExitRestoreNotFinished,
                       "A restore of " + found.record.set + " was cut off and cannot be finished: " + failure + ". " +
                           kRestoreRecordName + " keeps what is left to do; the files as they were are in " +
                           kBackupDirectory + "/" + found.record.before + "."});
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
