#include "driver/status_command.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "driver/backup.h"
#include "driver/database_files.h"
#include "driver/database_room.h"
#include "driver/library_binding.h"
#include "driver/restore.h"
#include "driver/run_checks.h"
#include "driver/status_report.h"
#include "platform/file_system.h"

namespace upgrade {

ExitStatus ShowStatus() {
    platform::FileSystem& files = platform::SystemFileSystem();
    DatabaseVolumeRoom room;
    StoredState state;
    // Sizes and the checks before the library opens the files: on Windows
    // this process's own handles would count as another program's. As a run
    // would, no new backup is counted when the earlier one still holds.
    CheckContext context{.files = files,
                         .state = &state,
                         .startVersion = std::nullopt,
                         .sizes = RunFileSizes(),
                         .backupBytes = RunBackup(files).BytesNeeded(),
                         .room = &room};
    std::vector<Refusal> findings;
    for (const CheckPhase phase : {CheckPhase::BeforeTheLog, CheckPhase::UnderTheLock}) {
        for (Refusal& finding : StatusFindings(phase, context)) findings.push_back(std::move(finding));
    }
    const LibraryBinding binding = BindLibrary();
    const ExitStatus status = binding.refusal ? Refuse(*binding.refusal) : ReportStatus(binding.factory, &state);
    // The run's room check, from the versions the report read.
    for (Refusal& finding : StatusFindings(CheckPhase::BeforeTheFirstWrite, context)) {
        findings.push_back(std::move(finding));
    }
    // On standard error, which leaves the report on standard output as it
    // was.
    for (const Refusal& finding : findings) PrintError("warning: " + finding.line + "\n");
    PrintError(BackupStatusLines(files));
    PrintError(InterruptedRestoreStatus(files));
    return status;
}

}  // namespace upgrade
