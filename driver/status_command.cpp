#include "driver/status_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/messages.h"
#include "driver/backup.h"
#include "driver/database_files.h"
#include "driver/database_room.h"
#include "driver/library_binding.h"
#include "driver/interrupted_restore.h"
#include "driver/restore.h"
#include "driver/result_record.h"
#include "driver/run_checks.h"
#include "driver/run_lock.h"
#include "driver/status_report.h"
#include "platform/file_system.h"

namespace upgrade {
namespace {

// A refusal's line after "warning: ", its first word in lower case unless
// it is a name ("VarUruzuvozi.dat", "dbupgrade:").
std::string AsWarning(std::string line) {
    const std::string firstWord = line.substr(0, line.find(' '));
    const bool name = firstWord.find_first_of(".:") != std::string::npos ||
                      std::any_of(firstWord.begin() + (firstWord.empty() ? 0 : 1), firstWord.end(),
                                  [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!name && !line.empty() && line[0] >= 'A' && line[0] <= 'Z') line[0] = static_cast<char>(line[0] - 'A' + 'a');
    return Text(Message::kStatusWarning, {line}) + "\n";
}

}  // namespace

ExitStatus StatusExitStatus(const StatusResult& report, bool checksWarn) {
    if (report.status != kExitDone) return report.status;
    if (report.Warning() || checksWarn) return kExitStatusWarning;
    return report.StepsPending() ? kExitStatusStepsPending : kExitStatusUpToDate;
}

ExitStatus ShowStatus(bool json) {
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
    std::vector<Refusal> findings = StatusFindings(CheckPhase::BeforeTheLog, context);
    // A run in progress holds the files itself, which the report's last line
    // says.
    if (!RunInProgress()) {
        for (Refusal& finding : StatusFindings(CheckPhase::UnderTheLock, context)) {
            findings.push_back(std::move(finding));
        }
    }
    const LibraryBinding binding = BindLibrary();
    StatusResult report;
    if (binding.refusal) {
        report.status = Refuse(*binding.refusal);
    } else {
        report = ReadStatus(binding.factory, &state);
        if (!json) PrintMessage(report.text);
    }
    // The run's room check, from the versions the report read.
    for (Refusal& finding : StatusFindings(CheckPhase::BeforeTheFirstWrite, context)) {
        findings.push_back(std::move(finding));
    }
    // On standard error, which leaves the report on standard output as it
    // was.
    for (const Refusal& finding : findings) PrintError(AsWarning(finding.line));
    PrintError(BackupStatusLines(files));
    PrintError(InterruptedRestoreStatus(files));
    const ExitStatus status = StatusExitStatus(report, !findings.empty());
    // After the lines on standard error, with the exit status they lead to.
    if (json) PrintMessage(StatusRecord(files, report, !findings.empty(), status));
    return status;
}

}  // namespace upgrade
