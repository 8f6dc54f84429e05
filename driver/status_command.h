// dbupgrade --status: the report of status_report.h, then on standard error
// what the run's checks would find, the backups and a restore cut off.
#pragma once

#include "driver/exit_status.h"

namespace upgrade {

ExitStatus ShowStatus();

}  // namespace upgrade
