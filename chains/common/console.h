// Console output of the chains: GBK bytes to standard output, unconverted.
#pragma once

#include <string_view>

#include "chains/common/step.h"

namespace upgrade {

// Prints `report` with `statement` for its "%s"; a percent sign inside the
// statement is printed as it stands. A silent report prints nothing.
void PrintReport(ReportFormat report, const char* statement);

// Prints a fixed message as it stands.
void PrintMessage(std::string_view message);

}  // namespace upgrade
