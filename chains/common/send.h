// Sending one statement the way every step does: on failure, its report.
#pragma once

#include "chains/common/step.h"
#include "driver/vemradb.h"

namespace upgrade {

// Executes `statement` on `connection`; a failure prints `report` with the
// statement. Gives true when the statement succeeded.
bool Send(DbConnection& connection, const char* statement, ReportFormat report);

}  // namespace upgrade
