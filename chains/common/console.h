// Console output of the chains: GBK bytes to standard output, unconverted.
#pragma once

#include <string_view>

#include "chains/common/step.h"

namespace upgrade {

// Prints `statement` in `reportFormat`, for its "%s"; a percent sign inside the
// statement is printed as it stands. A silent report format prints nothing.
void PrintReport(ReportFormat reportFormat, const char* statement);

// Prints a fixed message as it stands.
void PrintMessage(std::string_view message);

}  // namespace upgrade
