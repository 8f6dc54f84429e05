#include "driver/rehearsal.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/run_steps.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "console/messages.h"
#include "driver/backup.h"
#include "driver/database_location.h"
#include "driver/database_room.h"
#include "driver/interrupted_restore.h"
#include "driver/library_binding.h"
#include "driver/mebibytes.h"
#include "driver/rehearsal_sampling.h"
#include "driver/run_checks.h"
#include "driver/status_report.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

// A new name is tried when one is taken: by an earlier rehearsal killed
// there, or by a name another user planted.
constexpr int kNameAttempts = 8;

// The scratch folder, created new and removed with its files when the
// object goes; the working directory is put back before that.
class ScratchFolder {
public:
    ScratchFolder(platform::FileSystem& files, fs::path clientDirectory)
        : files_(files), clientDirectory_(std::move(clientDirectory)) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { RemovalFailure(); }

    // Creates the folder in `parent`; the failure, "" when it worked.
    std::string Create(const fs::path& parent) {
        std::string failure;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const fs::path folder = parent / RandomFolderName(kScratchFolderPrefix);
            failure = files_.CreateDirectory(folder, kOwnDirectoryMode);
            if (!failure.empty()) continue;
            // A folder the runner did not just make is never used.
            const platform::EntryStatus status = files_.Status(folder);
            if (status.kind != Kind::Directory || status.owner != files_.Runner()) {
                return Text(Message::kScratchFolderNotOurs, {platform::NarrowName(folder)});
            }
            path_ = folder;
            return {};
        }
        return failure;
    }

    // The working directory as the client's again, the folder removed; the
    // failure, "" when it worked or there was nothing to remove.
    std::string RemovalFailure() {
        if (path_.empty()) return {};
        if (entered_) {
            files_.EnterDirectory(clientDirectory_);
            entered_ = false;
        }
        const platform::Listing listing = files_.List(path_);
        std::string failure = listing.failure;
        for (const platform::Listing::Entry& entry : listing.entries) {
            const std::string removed = files_.Remove(path_ / entry.name);
            if (failure.empty()) failure = removed;
        }
        const std::string removed = files_.Remove(path_);
        if (failure.empty()) failure = removed;
        if (failure.empty()) path_.clear();
        return failure;
    }

    std::string Enter() {
        std::string failure = files_.EnterDirectory(path_);
        entered_ = failure.empty();
        return failure;
    }

    const fs::path& path() const { return path_; }

private:
    platform::FileSystem& files_;
    fs::path clientDirectory_;
    fs::path path_;
    bool entered_ = false;
};

// A file of the client's pair to copy: where its bytes are and its name in
// the copy.
struct PairFile {
    fs::path from;
    std::string name;
};

// The databases and the journals the engine would read with them, as a run
// finds them; a refusal when a database is a link a run does not follow.
std::optional<std::vector<PairFile>> PairFiles(platform::FileSystem& files, std::string& refusal) {
    std::vector<PairFile> pair;
    for (const char* name : kDatabaseFiles) {
        const DatabaseLocation location = LocateDatabase(files, name);
        if (!location.refusal.empty()) {
            refusal = location.refusal;
            return std::nullopt;
        }
        if (location.status.kind == Kind::Missing) continue;
        pair.push_back({location.file, name});
        // The -shm file is an index the engine builds again.
        for (const char* ending : {"-wal", "-journal"}) {
            const fs::path journal = JournalOf(location, ending);
            if (files.Status(journal).kind == Kind::Regular) pair.push_back({journal, std::string(name) + ending});
        }
    }
    return pair;
}

// The folder the scratch folder goes in, made absolute; a refusal's line
// when --check-in names anything but a directory of the runner's.
std::optional<fs::path> ScratchParent(platform::FileSystem& files, const std::string& named, std::string& refusal) {
    if (named.empty()) return fs::absolute(platform::TemporaryDirectory());
    const fs::path folder = platform::SystemPath(named);
    const platform::EntryStatus status = files.Status(folder);
    if (status.kind != Kind::Directory || status.owner != files.Runner()) {
        refusal = Text(Message::kCheckInNotYourFolder, {named});
        return std::nullopt;
    }
    return fs::absolute(folder);
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string StepsText(const std::vector<Step>& chain, int64_t from) {
    std::vector<int> numbers;
    for (const Step* step : StepsToSend(chain, from)) numbers.push_back(step->number);
    if (numbers.empty()) return Text(Message::kRehearsalNoStep);
    return Text(numbers.size() == 1 ? Message::kRehearsalOneStep : Message::kRehearsalSteps,
                {std::to_string(numbers.size()), StepRanges(numbers)});
}

bool RunWentThrough(ExitStatus status) {
    return status == kExitDone || status == kExitIncomplete || status == kExitStepRefused;
}

// What the rehearsal measured, for its report.
struct Measured {
    double seconds;
    uint64_t peak;
    std::string folder;
    // What a real run adds beside the originals at its peak: its backup and
    // the files' growth the rehearsal saw.
    uint64_t realRunNeeds;
    std::optional<uint64_t> freeBesideOriginals;
};

std::string RoomLine(const Measured& measured) {
    const std::string needs = Mebibytes(measured.realRunNeeds, Rounding::Up);
    if (!measured.freeBesideOriginals) return Text(Message::kRehearsalRoomUnknown, {needs});
    const std::string free = Mebibytes(*measured.freeBesideOriginals, Rounding::Down);
    return Text(*measured.freeBesideOriginals >= measured.realRunNeeds ? Message::kRehearsalRoomEnough
                                                                       : Message::kRehearsalRoomShort,
                {free, needs});
}

// The headline of a rehearsal refused: `realRunToo`, by a check a real run
// makes as well.
void PrintRefusedHeadline(ExitStatus status, bool realRunToo) {
    PrintError(Text(realRunToo ? Message::kRehearsalRefused : Message::kRehearsalNotMade,
                    {std::to_string(static_cast<int>(status))}) +
               "\n");
}

// The report on standard error, its headline last.
void Report(const RunOutcome& outcome, const std::string& refusalLine, const Measured& measured) {
    if (!RunWentThrough(outcome.status)) {
        // Without the line break that set it apart from the version line,
        // which the console did not show.
        PrintError(refusalLine.substr(refusalLine.starts_with('\n') ? 1 : 0));
        // The room in the rehearsal's folder is its own concern.
        PrintRefusedHeadline(outcome.status, outcome.status != kExitNoRoom);
        return;
    }
    const int64_t mainFrom = outcome.before.main.value_or(kFallbackStartVersion);
    const int64_t arbitrageFrom = outcome.before.arbitrage.value_or(0);
    std::string lines = Text(Message::kRehearsalWouldSend, {StepsText(MainChainSteps(), mainFrom), kMainDatabaseFile,
                                                            StepsText(ArbitrageChainSteps(), arbitrageFrom),
                                                            kArbitrageDatabaseFile}) +
                        "\n";
    if (!outcome.stopLine.empty()) lines += Text(Message::kRehearsalWouldStop, {outcome.stopLine}) + "\n";
    PrintError(lines);
    // The run log holds the whole list, as it holds the chains' reports.
    if (!outcome.refusalsShown.empty()) PrintErrorRecordedInFull(outcome.refusalsShown, outcome.refusalsRecorded);
    PrintError(Text(Message::kRehearsalMeasured,
                    {SecondsText(measured.seconds), Mebibytes(measured.peak, Rounding::Up), measured.folder}) +
               "\n" + RoomLine(measured) + "\n");
    PrintVerdict(outcome);
    PrintError(Text(Message::kRehearsalHeadline, {std::to_string(static_cast<int>(outcome.status))}) + "\n");
}

// The closing line's words for a rehearsal: a mark of the log's format, the
// same in every language, so that --status reads it back whatever language
// wrote it.
constexpr std::string_view kRehearsalMark = "rehearsal on a copy";

std::string Summary(const RunOutcome& outcome) {
    const std::string& what = outcome.stopLine.empty() ? outcome.summary : outcome.stopLine;
    return what.empty() ? std::string(kRehearsalMark) : std::string(kRehearsalMark) + ": " + what;
}

// Refused before the run on the copy: the line and the headline, and the
// outcome that says it was a rehearsal.
RunOutcome Refused(const Refusal& refusal, bool realRunToo) {
    RunOutcome outcome{Refuse(refusal), {}};
    PrintRefusedHeadline(outcome.status, realRunToo);
    outcome.summary = Summary(outcome);
    return outcome;
}

// The tests' build keeps the copy's files.
void KeepCopy(platform::FileSystem& files, const fs::path& folder, const fs::path& keptCopy) {
    for (const platform::Listing::Entry& entry : files.List(folder).entries) {
        if (entry.kind == Kind::Regular) CopyToNew(files, folder / entry.name, keptCopy / entry.name, kOwnFileMode);
    }
}

}  // namespace

RunOutcome Rehearse(platform::FileSystem& files, const RehearsalRequest& request, RunLog& log) {
    const Stopwatch stopwatch;
    // A restore cut off leaves the pair half way; a real run finishes it
    // first, which a rehearsal may not.
    if (!InterruptedRestoreStatus(files).empty()) {
        return Refused({kExitRestoreNotFinished, Text(Message::kRehearsalAfterCutOffRestore)}, false);
    }
    const CheckContext context{.files = files};
    if (const CheckResult refusal = FirstRefusal(CheckPhase::UnderTheLock, Command::Check, context)) {
        return Refused(*refusal, true);
    }
    std::string refusal;
    const std::optional<std::vector<PairFile>> pair = PairFiles(files, refusal);
    if (!pair) return Refused({kExitNoWriteAccess, refusal}, true);
    const std::optional<fs::path> parent = ScratchParent(files, request.folder, refusal);
    if (!parent) return Refused({kExitUsageError, refusal}, false);

    // What a real run would take beside the originals, found before the
    // working directory changes.
    const uint64_t backupBytes = RunBackup(files).BytesNeeded();
    const std::optional<uint64_t> freeBesideOriginals = platform::SpaceAvailableFor(kMainDatabaseFile);
    // Bound in the client's directory, as a real run binds it, before the
    // working directory changes.
    const LibraryBinding binding = BindLibrary();
    if (binding.refusal) return Refused(*binding.refusal, true);
    log.Note(binding.loadedNote);

    ScratchFolder scratch(files, fs::current_path());
    if (const std::string failure = scratch.Create(*parent); !failure.empty()) {
        return Refused(
            {kExitNameInTheWay, Text(Message::kScratchFolderNotMade, {platform::NarrowName(*parent), failure})}, false);
    }
    log.Note(Text(Message::kRehearsalFolderNote, {platform::NarrowName(scratch.path())}) + "\n");
    uint64_t copyBytes = 0;
    for (const PairFile& file : *pair) copyBytes += files.StatusFollowingLinks(file.from).size;
    // The volume of the folder's entry, which is the folder's own.
    const std::optional<uint64_t> room = platform::SpaceAvailableFor(platform::NarrowName(scratch.path()));
    if (room && *room < copyBytes) {
        return Refused({kExitNoRoom, Text(Message::kTooLittleRoomForTheCopy,
                                          {platform::NarrowName(*parent), Mebibytes(copyBytes, Rounding::Up),
                                           Mebibytes(*room, Rounding::Down)})},
                       false);
    }
    FolderPeak sampler(files, scratch.path());
    for (const PairFile& file : *pair) {
        const Checksummed copied = CopyToNew(files, file.from, scratch.path() / file.name, kOwnFileMode);
        if (!copied.failure.empty()) {
            return Refused({kExitBackupFailed, Text(Message::kRehearsalCopyFailed, {copied.failure})}, false);
        }
    }
    if (const std::string failure = scratch.Enter(); !failure.empty()) {
        return Refused({kExitBackupFailed, Text(Message::kRehearsalCopyFailed, {failure})}, false);
    }

    log.MuteConsole(!request.verbose);
    DatabaseVolumeRoom volume;
    RunOutcome outcome = RunUpgrade(
        binding.factory, std::nullopt, volume, 0, [](const StoredVersions&) { return std::string(); },
        Command::Check);
    if (outcome.status == kExitNoConnection) PrintError(NoConnectionMessage());
    const std::string refusalLine = log.UnmuteConsole();
    const uint64_t peak = sampler.Stop();

    if (!request.keptCopy.empty()) KeepCopy(files, scratch.path(), request.keptCopy);
    const std::string removal = scratch.RemovalFailure();
    if (!removal.empty()) {
        PrintError(Text(Message::kScratchFolderNotRemoved, {platform::NarrowName(scratch.path()), removal}) + "\n");
    }
    const Measured measured{.seconds = stopwatch.Seconds(),
                            .peak = peak,
                            .folder = platform::NarrowName(*parent),
                            .realRunNeeds = backupBytes + (peak > copyBytes ? peak - copyBytes : 0),
                            .freeBesideOriginals = freeBesideOriginals};
    Report(outcome, refusalLine, measured);
    outcome.summary = Summary(outcome);
    // The verdict was in the report.
    outcome.verdictShown.clear();
    outcome.verdictRecorded.clear();
    return outcome;
}

std::string LastRehearsalLine() {
    const std::optional<LastRun> rehearsal = ReadLastRun(LoggedRuns::Rehearsals);
    if (!rehearsal || rehearsal->started.empty()) return {};
    const std::string log = Text(Message::kLastRehearsalOfLog, {rehearsal->log});
    if (!rehearsal->finished) return log + Text(Message::kLastRehearsalUnfinished, {rehearsal->started}) + "\n";
    const std::string status = std::to_string(rehearsal->exitStatus);
    const std::string outcome = RehearsalOutcomeOf(rehearsal->summary);
    if (outcome.empty()) return log + Text(Message::kLastRehearsalRefused, {rehearsal->started, status}) + "\n";
    return log + Text(Message::kLastRehearsal, {rehearsal->started, status, outcome}) + "\n";
}

std::string RehearsalOutcomeOf(const std::string& summary) {
    if (summary == kRehearsalMark) return {};
    const std::string recorded = std::string(kRehearsalMark) + ": ";
    return summary.starts_with(recorded) ? summary.substr(recorded.size()) : summary;
}

}  // namespace upgrade
