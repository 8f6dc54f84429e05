// Sending one statement the way every step does: on failure, its report.
#pragma once

#include <string>

#include "chains/common/step.h"
#include "library/vemradb.h"

namespace upgrade {

// Executes `statement` on `connection`; a failure prints the statement in
// `reportFormat` (by default nothing). Gives true when it succeeded.
bool Send(DbConnection& connection, const std::string& statement, ReportFormat reportFormat = kSilent);

}  // namespace upgrade
