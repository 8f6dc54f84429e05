// dbupgrade --status: the report of status_report.h, then on standard error
// what the run's checks would find, the backups and a restore cut off.
#pragma once

#include "driver/exit_status.h"
#include "driver/status_report.h"

namespace upgrade {

// The exit status of --status: the report's own when a file did not answer,
// else a warning of the report or of the checks (`checksWarn`) before steps
// a plain run would send, before up to date.
ExitStatus StatusExitStatus(const StatusResult& report, bool checksWarn);

// With `json`, the report's findings go to standard output as the result
// record (result_record.h) instead of the text.
ExitStatus ShowStatus(bool json);

}  // namespace upgrade
