// dbupgrade: brings the client's main and arbitrage databases in the working
// directory to the layout of the current client release.
#include "console/console.h"
#include "driver/backup.h"
#include "driver/command_line.h"
#include "driver/database_location.h"
#include "driver/database_room.h"
#include "driver/end_of_run_wait.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "driver/restore.h"
#include "driver/run_checks.h"
#include "driver/run_lock.h"
#include "driver/run_log.h"
#include "driver/upgrade_run.h"
#include "driver/write_access.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace {

// The run after its log is opened: the checks that name a database, so that
// the log keeps their refusals, then the library and the run itself.
upgrade::RunOutcome Upgrade(std::optional<int32_t> startVersion) {
    platform::FileSystem& files = platform::SystemFileSystem();
    // The write-access check has refused every link a run may not follow.
    for (const char* name : {upgrade::kMainDatabaseFile, upgrade::kArbitrageDatabaseFile}) {
        const std::string note = upgrade::LinkNote(upgrade::LocateDatabase(files, name));
        if (!note.empty()) upgrade::PrintError(std::string(name) + " is " + note + "; the run upgrades that file.\n");
    }
    const std::string held = upgrade::HeldDatabaseRefusal();
    if (!held.empty()) {
        upgrade::PrintError(held + "\n");
        return {upgrade::kExitDatabaseBusy, {}};
    }
    upgrade::RunBackup backup(files);
    upgrade::DatabaseVolumeRoom room;
    const upgrade::LibraryBinding binding = upgrade::BindLibrary();
    if (binding.factory == nullptr) {
        upgrade::PrintError(binding.failure + "\n");
        return {upgrade::kExitLibraryNotBound, {}};
    }
    const upgrade::RunOutcome outcome =
        upgrade::RunUpgrade(binding.factory, startVersion, room, backup.BytesNeeded(),
                            [&](const upgrade::StoredVersions& versions) { return backup.Take(versions); });
    if (outcome.status == upgrade::kExitNoConnection) upgrade::PrintError(upgrade::NoConnectionMessage());
    backup.RunEnded(outcome.status);
    // Only after a run that went well, so that the backups a failing run
    // might need stay.
    if (outcome.status == upgrade::kExitDone) upgrade::PruneBackups(files);
    return outcome;
}

}  // namespace

static int RunCommandLine(int argc, char** argv) {
    const upgrade::CommandLine commandLine = upgrade::ReadCommandLine(argc - 1, argv + 1);
    const bool restore = commandLine.request == upgrade::Request::Restore;
    if (commandLine.request != upgrade::Request::Upgrade && !restore) return upgrade::RunOption(commandLine);
    // The wrong directory is to get no file, and the log of a run in
    // progress is that run's: these refusals come before the run log is
    // opened. A restore may bring back a main database that is gone, and
    // says itself what it cannot write.
    const std::string missing = restore ? std::string() : upgrade::MissingMainDatabaseRefusal();
    if (!missing.empty()) {
        upgrade::PrintError(missing + "\n");
        return upgrade::kExitNoMainDatabase;
    }
    const std::string refusal = restore ? std::string() : upgrade::WriteAccessRefusal();
    if (!refusal.empty()) {
        // Logged, in the shared log when the directory cannot be written,
        // so that the reason stays after the window has closed.
        upgrade::RunLog log(argc, argv);
        upgrade::PrintError(refusal + "\n");
        log.Finish(upgrade::kExitNoWriteAccess, {});
        return upgrade::kExitNoWriteAccess;
    }
    const upgrade::RunLockResult lock = upgrade::LockTheRun();
    if (!lock.mayRun) {
        upgrade::PrintError(lock.message + "\n");
        return upgrade::kExitDatabaseBusy;
    }
    upgrade::RunLog log(argc, argv);
    // An unguarded run says so in its own log.
    if (!lock.message.empty()) upgrade::PrintError(lock.message + "\n");
    // Under the lock, before anything opens a database: a restore cut off
    // is finished first, so that no database is used beside another's
    // journal.
    platform::FileSystem& files = platform::SystemFileSystem();
    const upgrade::ExitStatus finished = upgrade::FinishInterruptedRestore(files);
    upgrade::RunOutcome outcome{finished, {}};
    if (finished == upgrade::kExitDone) {
        outcome = restore ? upgrade::RunOutcome{upgrade::Restore(files, commandLine.restoreFolder), {}}
                          : Upgrade(commandLine.startVersion);
    }
    log.Finish(outcome.status, outcome.summary);
    return outcome.status;
}

int main(int argc, char** argv) {
    platform::SettleConsoleStreams();
    const int status = RunCommandLine(argc, argv);
    upgrade::WaitBeforeTheWindowCloses(status);
    return status;
}
