/*
 * Finds what a restore that was cut off left behind, then finishes it or clears it away. Examine
 * sorts the state without changing anything; FinishInterruptedRestore acts on its answer and
 * InterruptedRestoreStatus only words it, so both judge alike. A restore is finished only when
 * Distrust finds nothing against its record; otherwise the record is ignored and the staged files
 * are removed. Clearing away still returns kExitDone, even when a file could not be removed.
 */
#include "driver/interrupted_restore.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/messages.h"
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
    // JournalOf starts from the followed file, so for a linked database the staging names lie
    // beside the target, not in the working directory.
    std::vector<fs::path> names;
    for (const char* ending : kSetEndings) names.push_back(StagingOf(JournalOf(location, ending)));
    return names;
}

std::string Listed(const std::vector<fs::path>& paths) {
    std::string list;
    for (const fs::path& path : paths) {
        if (!list.empty()) list += Text(Message::kRestoreListSeparator);
        list += Narrow(path);
    }
    return list;
}

// The clause after a list of files removed that names those that could not
// be, with why; empty when all went.
std::string ButNot(const std::string& failures) {
    return failures.empty() ? std::string() : Text(Message::kRestoreRemovedButNot, {failures});
}

// The staging names and the temporary record that a restore cut off before
// its record was in place may have left, of the tool's own.
std::vector<fs::path> Leftovers(platform::FileSystem& files) {
    std::vector<fs::path> found;
    // A link or another user's file under this name is not listed, and so is not removed either.
    const platform::EntryStatus temporary = files.Status(TemporaryRecord());
    if (temporary.kind == Kind::Regular && OwnedByRunnerOrDirectoryOwner(files, temporary)) {
        found.push_back(TemporaryRecord());
    }
    for (const char* name : kDatabaseFiles) {
        const DatabaseLocation location = LocateDatabase(files, name);
        // A refused location may point at a file the tool must not touch, so nothing beside it is
        // looked for.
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
    // Partial sets are passed over even when their name matches. An Unverified set will do,
    // because the staged files are compared with it one by one below.
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const BackupSet& listed) {
        return listed.name == Narrow(folder.filename()) && !listed.partial &&
               (listed.state == BackupSet::State::Sound || listed.state == BackupSet::State::Unverified);
    });
    if (set == sets.end()) return Text(Message::kInterruptedSetGone, {record.set});
    for (const RestoreRecord::Database& database : record.databases) {
        const DatabaseLocation location = LocateDatabase(files, database.name);
        if (!location.refusal.empty()) return location.refusal;
        // A link may have been pointed elsewhere since the restore began. The record holds the
        // target of that time, and finishing against another file would mix two databases.
        if (Narrow(location.file) != database.target) {
            return Text(Message::kInterruptedDatabaseMoved, {database.name, database.target});
        }
        const std::vector<const SetRecord::File*> held = FilesOf(set->record, database.name);
        // The loop below reads staged[i] for each held[i], so the counts must agree first. The
        // files are matched by position, so a record that lists them in another order is refused
        // as well.
        if (held.size() != database.staged.size()) return Text(Message::kInterruptedRecordDiffersFromSet, {record.set});
        for (size_t i = 0; i < held.size(); ++i) {
            const RestoreRecord::Staged& staged = database.staged[i];
            std::string expected = held[i]->checksum;
            // A set entry without a checksum is hashed now from the backup's own copy, so that the
            // record is still compared with the set and not just with itself.
            if (expected.empty()) expected = ChecksumOf(files, directory / set->name / held[i]->name).checksum;
            if (staged.name != held[i]->name || staged.size != held[i]->size || staged.checksum != expected) {
                return Text(Message::kInterruptedRecordDiffersFromSet, {record.set});
            }
            fs::path checked = platform::SystemPath(staged.staging);
            const platform::EntryStatus status = files.Status(checked);
            // A missing staging file may mean that its move was already done, so the destination
            // must then hold the bytes. If the cut came after the first of two moves, the first
            // file is checked at its destination and the second under its staging name.
            if (status.kind == Kind::Missing) {
                checked = Destination(database, staged);
            } else if (!LeftByARestore(files, status, location.status)) {
                return Text(Message::kInterruptedNotStagedByUs, {Narrow(checked)});
            }
            // Reads each file in full where it lies now, so an examination of large databases
            // takes time, also when only the status is asked for.
            const Checksummed now = ChecksumOf(files, checked);
            if (now.size != staged.size || now.checksum != staged.checksum) {
                return Text(Message::kInterruptedStagedChanged, {Narrow(checked), staged.name, record.set});
            }
        }
    }
    return {};
}

// What Examine found. `kind` tells which members count: `record` for Record, `leftovers` for
// Leftovers, and `distrust`, `recordOurs` and `leftovers` for UntrustedRecord. `record` may be
// filled for an untrusted one too and must not be acted on then.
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
    // A record that is a link or belongs to another user is not opened at all.
    if (!found.recordOurs) {
        found.distrust = Text(Message::kInterruptedRecordNotOurs);
    } else {
        const FileText text = ReadSmallFile(files, kRestoreRecordName, kRecordLimit);
        const std::optional<RestoreRecord> record =
            text.failure.empty() ? ParseRestoreRecord(text.bytes) : std::nullopt;
        // A failed read leaves `record` empty too, so it must be tested first, or it would be
        // reported as a torn record.
        if (!text.failure.empty()) {
            found.distrust = text.failure;
        } else if (!record) {
            found.distrust = Text(Message::kInterruptedRecordTorn);
        } else {
            found.record = *record;
            // It quotes what the record says, which anyone could have written.
            found.distrust = EscapeStoredText(Distrust(files, *record));
        }
    }
    // An empty `distrust` is the only sign that the record may be used, so every branch above that
    // rejects it has to set a text.
    if (found.distrust.empty()) {
        found.kind = Interrupted::Kind::Record;
        return found;
    }
    found.kind = Interrupted::Kind::UntrustedRecord;
    // These paths are built from the database names and not from the record, so a record that is
    // not believed has no say in what gets removed.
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
            PrintError(Text(Message::kInterruptedLeftoversRemoved, {Listed(found.leftovers), ButNot(failures)}) + "\n");
            return kExitDone;
        }
        case Interrupted::Kind::UntrustedRecord: {
            std::vector<fs::path> removed = found.leftovers;
            // Only a record of the tool's own is removed. Another one stays where it is, and the
            // message gets the clause about moving it away.
            if (found.recordOurs) removed.push_back(platform::SystemPath(kRestoreRecordName));
            const std::string failures = RemoveAll(files, removed);
            std::string clauses;
            if (!removed.empty()) clauses += Text(Message::kInterruptedRemovedClause, {Listed(removed)});
            clauses += ButNot(failures);
            if (!found.recordOurs) clauses += Text(Message::kInterruptedMoveAwayClause);
            PrintError(Text(Message::kInterruptedRecordIgnored, {kRestoreRecordName, found.distrust, clauses}) + "\n");
            return kExitDone;
        }
        case Interrupted::Kind::Record:
            break;
    }
    // The other branches remove staging files and records at most. This one goes on to the
    // databases themselves, so they must not be held by another program.
    if (const CheckResult held = DatabaseHeld({.files = files})) return Refuse(*held);
    const std::string failure = Finish(files, found.record);
    // Both the failure and the success message name this folder, so it is put together before the
    // outcome is looked at.
    const std::string kept = std::string(kBackupDirectory) + "/" + found.record.before;
    if (!failure.empty()) {
        return Refuse({kExitRestoreNotFinished,
                       Text(Message::kInterruptedCannotFinish, {found.record.set, failure, kRestoreRecordName, kept})});
    }
    PrintError(Text(Message::kInterruptedFinished, {found.record.set, RestoredFiles(found.record), kept}) + "\n");
    return kExitDone;
}

// Gives one line for the state found, or an empty text when nothing was left. It runs the same
// examination as FinishInterruptedRestore but removes and moves nothing.
std::string InterruptedRestoreStatus(platform::FileSystem& files) {
    const Interrupted found = Examine(files);
    switch (found.kind) {
        case Interrupted::Kind::None:
            return {};
        case Interrupted::Kind::Leftovers:
            return Text(Message::kInterruptedLeftoversStatus, {Listed(found.leftovers)}) + "\n";
        case Interrupted::Kind::UntrustedRecord:
            // The wording follows what FinishInterruptedRestore does with the record: it removes
            // one of the tool's own and leaves any other in place.
            return Text(found.recordOurs ? Message::kInterruptedUntrustedRemovedStatus
                                         : Message::kInterruptedUntrustedStatus,
                        {kRestoreRecordName, found.distrust}) +
                   "\n";
        case Interrupted::Kind::Record:
            break;
    }
    return Text(Message::kInterruptedRecordStatus, {found.record.set}) + "\n";
}

}  // namespace upgrade
