/*
 * Decides whether a run needs a new backup of the databases, makes it, and records how an
 * unfinished run left the files. The constructor reads that record and holds on to the earlier set
 * only if the files still match it and the set passes its checksum test. Take then names the held
 * set or makes a new one, and RunEnded replaces or removes the record. Both the record and the
 * comparison get their text from FindRunSources and FilesState, so they must stay in step.
 * RunEnded does nothing unless Take left a name in takenSet_.
 */
#include "driver/backup.h"

#include <algorithm>

#include "console/console.h"
#include "console/messages.h"
#include "console/stored_text.h"
#include "driver/database_location.h"
#include "driver/stored_files.h"
#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

constexpr char kUnfinishedHeading[] = "dbupgrade unfinished upgrade";
constexpr uint64_t kRecordLimit = 64 * 1024;
// What a run backup copies of each database: by the time it is made the
// engine has rolled back any journal a killed run left, and a -wal file
// holds pages the engine counts as the database's.
constexpr const char* kBackedUpEndings[] = {"", "-wal"};

std::string VersionText(const std::optional<int64_t>& version) {
    return version ? std::to_string(*version) : "none";
}

fs::path InBackups(const std::string& name) { return fs::path(kBackupDirectory) / name; }

// The files a run backup copies, or the refusal of a database or journal
// that may not be read: a link not the tool's to follow, or not a file.
struct RunSources {
    std::vector<SetSource> sources;
    std::vector<std::string> absent;
    // When not empty, the two lists may be incomplete and must not be used as the full set.
    std::string refusal;
};
RunSources FindRunSources(platform::FileSystem& files) {
    RunSources found;
    for (const char* database : kDatabaseFiles) {
        const DatabaseLocation location = LocateDatabase(files, database);
        if (!location.refusal.empty()) {
            found.refusal = location.refusal;
            return found;
        }
        if (location.status.kind == Kind::Missing) {
            found.absent.emplace_back(database);
            continue;
        }
        found.sources.push_back({database, location.file});
        for (const char* ending : kJournalEndings) {
            const fs::path journal = JournalOf(location, ending);
            // A journal is checked even when its ending is not one to copy: anything there but a
            // regular file refuses the whole backup.
            const Kind kind = files.Status(journal).kind;
            if (kind != Kind::Missing && kind != Kind::Regular) {
                found.refusal = Text(Message::kBackupJournalNotRegular, {platform::NarrowName(journal)});
                return found;
            }
            // Compared as a std::string, so by content; two const char pointers would be compared
            // by address.
            const bool copied = std::find(std::begin(kBackedUpEndings), std::end(kBackedUpEndings),
                                          std::string(ending)) != std::end(kBackedUpEndings);
            if (kind == Kind::Regular && copied) found.sources.push_back({database + std::string(ending), journal});
        }
    }
    return found;
}

// The files as a run leaves them, one line each: "file: NAME SIZE TIME
// FINGERPRINT" or "absent: NAME". A changed file changes its line.
std::string FilesState(platform::FileSystem& files, const RunSources& found) {
    std::string lines;
    for (const SetSource& source : found.sources) {
        const platform::EntryStatus status = files.Status(source.file);
        const Checksummed read = FingerprintOf(files, source.file);
        // One unreadable file empties the whole text, which stands for no state: it cannot equal a
        // parsed record, and RunEnded writes none from it.
        if (!read.failure.empty()) return {};
        lines += "file: " + source.name + " " + std::to_string(read.size) + " " +
                 std::to_string(status.modifiedNanoseconds) + " " + read.checksum + "\n";
    }
    for (const std::string& absent : found.absent) lines += "absent: " + absent + "\n";
    return lines;
}

struct UnfinishedRecord {
    std::string set;
    std::string ended;
    std::string files;
};

// Takes apart the text RunEnded writes: heading, set, ended, the file lines, end. Anything out of
// that order or with an empty part gives nothing, so a record cut off before its end line counts
// as none.
std::optional<UnfinishedRecord> ParseUnfinished(const std::string& written) {
    const std::optional<std::string> read = WithLineFeeds(written);
    if (!read) return std::nullopt;
    const std::string& text = *read;
    const std::string heading = std::string(kUnfinishedHeading) + "\nset: ";
    if (!text.starts_with(heading) || !text.ends_with("\nend\n")) return std::nullopt;
    UnfinishedRecord record;
    size_t at = heading.size();
    const size_t setEnd = text.find('\n', at);
    record.set = text.substr(at, setEnd - at);
    at = setEnd + 1;
    if (text.compare(at, 7, "ended: ") != 0) return std::nullopt;
    const size_t endedEnd = text.find('\n', at);
    record.ended = text.substr(at + 7, endedEnd - at - 7);
    // Takes off the 4 bytes of the closing end line but keeps the line end before it, since
    // FilesState ends its lines with one and the two texts are compared whole.
    record.files = text.substr(endedEnd + 1, text.size() - 4 - endedEnd - 1);
    if (record.set.empty() || record.ended.empty() || record.files.empty()) return std::nullopt;
    return record;
}

}  // namespace

// Each early return leaves heldSet_ empty, so that a doubtful record leads to a new backup rather
// than to none.
RunBackup::RunBackup(platform::FileSystem& files) : files_(files) {
    const fs::path recordPath = InBackups(kUnfinishedRecordName);
    const platform::EntryStatus status = files_.Status(recordPath);
    if (status.kind != Kind::Regular || !OwnedByRunnerOrDirectoryOwner(files_, status)) return;
    const FileText text = ReadSmallFile(files_, recordPath, kRecordLimit);
    const std::optional<UnfinishedRecord> record = text.failure.empty() ? ParseUnfinished(text.bytes) : std::nullopt;
    if (!record || !BackupDirectoryRefusal(files_).empty()) return;
    std::vector<BackupSet> sets = ListSets(files_);
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const BackupSet& listed) {
        return listed.name == record->set && !listed.beforeRestore && listed.state == BackupSet::State::Sound;
    });
    if (set == sets.end()) return;
    const RunSources found = FindRunSources(files_);
    if (!found.refusal.empty() || FilesState(files_, found) != record->files) return;
    // The way back must still be there as it was made.
    VerifyChecksums(files_, kBackupDirectory, *set);
    // Looked at a second time: the test above saw the state as listed, before the checksums were
    // verified.
    if (set->state != BackupSet::State::Sound) return;
    heldSet_ = set->name;
    heldSince_ = record->ended;
}

uint64_t RunBackup::BytesNeeded() const {
    if (!heldSet_.empty()) return 0;
    uint64_t bytes = 0;
    // Counts the same files Take would copy; a missing database adds nothing.
    for (const SetSource& source : FindRunSources(files_).sources) bytes += files_.Status(source.file).size;
    return bytes;
}

std::optional<std::string> RunBackup::Take(const StoredVersions& versions) {
    if (!heldSet_.empty()) {
        // The held set becomes this run's own, so if this run too ends unfinished, the new record
        // still names the set made before the upgrade began.
        takenSet_ = heldSet_;
        return Text(Message::kBackupHeldSinceUnfinishedRun,
                    {EscapeStoredText(heldSince_), std::string(kBackupDirectory) + "/" + heldSet_});
    }
    const RunSources found = FindRunSources(files_);
    std::string failure = found.refusal;
    if (failure.empty()) {
        SetRecord record;
        record.mainVersion = VersionText(versions.main);
        record.arbitrageVersion = VersionText(versions.arbitrage);
        const MadeSet made = MakeSet(files_, kBackupDirectory, false, found.sources, found.absent, record);
        failure = made.failure;
        takenSet_ = made.name;
    }
    if (!failure.empty()) {
        // The name is dropped on failure, so that RunEnded returns at once and leaves an existing
        // record alone.
        takenSet_.clear();
        // What was printed so far goes out before the error, which is on the other stream.
        FlushConsole();
        PrintError(Text(Message::kBackupFailed, {failure}) + "\n");
        return std::nullopt;
    }
    return Text(Message::kBackupTaken, {std::string(kBackupDirectory) + "/" + takenSet_});
}

void RunBackup::RunEnded(ExitStatus status) {
    if (takenSet_.empty()) return;
    const fs::path recordPath = InBackups(kUnfinishedRecordName);
    const fs::path temporary = InBackups(std::string(kUnfinishedRecordName) + kPartialEnding);
    // The old record goes first, whatever the status, so that a failure further down does not
    // leave it describing files this run may have changed.
    for (const fs::path& path : {recordPath, temporary}) {
        const platform::EntryStatus existing = files_.Status(path);
        if (existing.kind == Kind::Regular && OwnedByRunnerOrDirectoryOwner(files_, existing)) files_.Remove(path);
    }
    std::string failure;
    if (status != kExitDone) {
        const RunSources found = FindRunSources(files_);
        const std::string state = found.refusal.empty() ? FilesState(files_, found) : std::string();
        if (state.empty()) return;
        const std::string text = WithLineEnds(std::string(kUnfinishedHeading) + "\nset: " + takenSet_ + "\nended: " +
                                                  platform::LocalDateTime() + "\n" + state + "end\n",
                                              platform::kLineEnd);
        // Written under the temporary name and renamed last, so that the record's own name does
        // not stand for a half-written text.
        failure = WriteNewFile(files_, temporary, text, kOwnFileMode);
        if (failure.empty()) failure = GiveToDirectoryOwner(files_, temporary);
        if (failure.empty()) failure = files_.Rename(temporary, recordPath);
    }
    // Reached after a run that went well too, where the removal above is the change to flush.
    if (failure.empty()) failure = files_.FlushDirectory(kBackupDirectory);
    // Without the record the next run takes a backup of its own: safe, only
    // larger.
    if (!failure.empty()) files_.Remove(temporary);
}

}  // namespace upgrade
