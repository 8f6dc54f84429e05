// Sending one statement the way every step does: on failure, its report.
#pragma once

#include <string>

#include "chains/common/chain_connection.h"
#include "console/report_format.h"

namespace upgrade {

// Executes `statement` on `connection`; a failure is reported through the
// connection in `reportFormat` (by default not at all). Gives true when it
// succeeded.
bool Send(ChainConnection& connection, const std::string& statement, ReportFormat reportFormat = kSilent);

}  // namespace upgrade
