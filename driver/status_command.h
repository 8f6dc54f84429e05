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

ExitStatus ShowStatus();

}  // namespace upgrade
