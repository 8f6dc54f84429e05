// dbupgrade: brings the client's main and arbitrage databases in the working
// directory to the layout of the current client release.
#include <cstdlib>
#include <filesystem>

#include "console/console.h"
#include "console/messages.h"
#include "driver/backup.h"
#include "driver/command_line.h"
#include "driver/database_location.h"
#include "driver/database_room.h"
#include "driver/end_of_run_wait.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "driver/interrupted_restore.h"
#include "driver/rehearsal.h"
#include "driver/restore.h"
#include "driver/result_record.h"
#include "driver/run_checks.h"
#include "driver/run_lock.h"
#include "driver/run_log.h"
#include "driver/status_command.h"
#include "driver/upgrade_run.h"
#include "driver/usage.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace {

// Only the tests' build keeps a rehearsal's copy, in the folder
// DBUPGRADE_KEEP_REHEARSAL_COPY names, for a test to compare it with a real
// run's files.
std::filesystem::path KeptCopy() {
#ifdef DBUPGRADE_KEEPS_REHEARSAL_COPY
    if (const char* folder = std::getenv("DBUPGRADE_KEEP_REHEARSAL_COPY")) return folder;
#endif
    return {};
}

// The run after its log is opened and its checks under the lock are made:
// the library, the run itself, the backup's end and the pruning.
upgrade::RunOutcome Upgrade(platform::FileSystem& files, const upgrade::CommandLine& commandLine,
                            upgrade::RunLog& log) {
    if (commandLine.startVersionsIgnored) {
        upgrade::PrintError(upgrade::Text(upgrade::Message::kStartVersionsIgnored) + "\n");
    }
    // The write-access check has refused every link a run may not follow.
    for (const char* name : upgrade::kDatabaseFiles) {
        const std::string note = upgrade::LinkNote(upgrade::LocateDatabase(files, name));
        if (!note.empty()) {
            upgrade::PrintError(upgrade::Text(upgrade::Message::kLinkedDatabaseUpgraded, {name, note}) + "\n");
        }
    }
    upgrade::RunBackup backup(files);
    upgrade::DatabaseVolumeRoom room;
    const upgrade::LibraryBinding binding = upgrade::BindLibrary();
    if (binding.refusal) return {upgrade::Refuse(*binding.refusal), {}};
    log.Note(binding.loadedNote);
    const upgrade::RunOutcome outcome =
        upgrade::RunUpgrade(binding.factory, commandLine.startVersion, room, backup.BytesNeeded(),
                            [&](const upgrade::StoredVersions& versions) { return backup.Take(versions); });
    if (outcome.status == upgrade::kExitNoConnection) upgrade::PrintError(upgrade::NoConnectionMessage());
    backup.RunEnded(outcome.status);
    // Only after a run that went well, so that the backups a failing run
    // might need stay.
    if (outcome.status == upgrade::kExitDone) upgrade::PruneBackups(files);
    // The headline is the last line of the run.
    upgrade::PrintVerdict(outcome);
    return outcome;
}

// An upgrade or a restore: the checks of the table in their phases around
// the run lock and the run log, then the command.
upgrade::ExitStatus RunOrRestore(const upgrade::CommandLine& commandLine, int argc, char** argv) {
    platform::FileSystem& files = platform::SystemFileSystem();
    const upgrade::Command command = commandLine.request == upgrade::Request::Restore ? upgrade::Command::Restore
                                     : commandLine.request == upgrade::Request::Check ? upgrade::Command::Check
                                                                                      : upgrade::Command::Upgrade;
    const upgrade::CheckContext context{.files = files};
    if (const upgrade::CheckResult refusal = FirstRefusal(upgrade::CheckPhase::BeforeTheLog, command, context)) {
        return upgrade::Refuse(*refusal);
    }
    if (const upgrade::CheckResult refusal = FirstRefusal(upgrade::CheckPhase::BeforeTheLock, command, context)) {
        upgrade::RunLog log(argc, argv);
        log.Finish(upgrade::Refuse(*refusal), {});
        return refusal->status;
    }
    const upgrade::RunLockResult lock = upgrade::LockTheRun();
    if (lock.refusal) return upgrade::Refuse(*lock.refusal);
    upgrade::RunLog log(argc, argv);
    // An unguarded run says so in its own log.
    if (!lock.warning.empty()) upgrade::PrintError(lock.warning + "\n");
    if (command == upgrade::Command::Check) {
        const upgrade::RunOutcome rehearsal = upgrade::Rehearse(
            files, {.folder = commandLine.checkFolder, .verbose = commandLine.verbose, .keptCopy = KeptCopy()}, log);
        log.Finish(rehearsal.status, rehearsal.summary);
        return rehearsal.status;
    }
    // Before anything opens a database: a restore cut off is finished first,
    // so that no database is used beside another's journal.
    upgrade::RunOutcome outcome{upgrade::FinishInterruptedRestore(files), {}};
    if (outcome.status == upgrade::kExitDone) {
        if (const upgrade::CheckResult refusal = FirstRefusal(upgrade::CheckPhase::UnderTheLock, command, context)) {
            outcome.status = upgrade::Refuse(*refusal);
        } else if (command == upgrade::Command::Restore) {
            outcome.status = upgrade::Restore(files, commandLine.restoreFolder);
        } else {
            outcome = Upgrade(files, commandLine, log);
        }
    }
    // Before the closing line, so that the log can say when it could not be
    // written.
    const std::string failure =
        upgrade::WriteResultRecord(files, upgrade::ResultRecordFile(log.Shared()),
                                   upgrade::RunRecord(files, command == upgrade::Command::Restore, outcome));
    if (!failure.empty()) {
        log.Note(upgrade::Text(upgrade::Message::kResultRecordNotWritten, {upgrade::kResultRecordFile, failure}) +
                 "\n");
    }
    log.Finish(outcome.status, outcome.summary);
    return outcome.status;
}

upgrade::ExitStatus RunCommandLine(const upgrade::CommandLine& commandLine, int argc, char** argv) {
    switch (commandLine.request) {
        case upgrade::Request::Help:
            upgrade::PrintMessage(upgrade::Usage());
            return upgrade::kExitDone;
        case upgrade::Request::Version:
            upgrade::PrintMessage(upgrade::VersionText());
            return upgrade::kExitDone;
        case upgrade::Request::Status:
            return upgrade::ShowStatus(commandLine.json);
        case upgrade::Request::UsageError:
            // The line alone, so that it does not scroll away above the usage.
            upgrade::PrintError(commandLine.usageError + "\n" + upgrade::Text(upgrade::Message::kSeeHelpForTheOptions) +
                                "\n");
            return upgrade::kExitUsageError;
        case upgrade::Request::Upgrade:
        case upgrade::Request::Restore:
        case upgrade::Request::Check:
            break;
    }
    return RunOrRestore(commandLine, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    platform::SettleConsoleStreams();
    upgrade::SetLanguage(platform::UserReadsChinese() ? upgrade::Language::Chinese : upgrade::Language::English);
    const upgrade::CommandLine commandLine = upgrade::ReadCommandLine(argc - 1, argv + 1);
    const int status = RunCommandLine(commandLine, argc, argv);
    upgrade::WaitBeforeTheWindowCloses(status, commandLine.noWait || upgrade::NoWaitFromTheEnvironment());
    return status;
}
