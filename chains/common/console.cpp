#include "chains/common/console.h"

#include <cstdio>

namespace upgrade {

void PrintReport(ReportFormat reportFormat, const char* statement) {
    if (reportFormat.format == nullptr) return;
    std::printf(reportFormat.format, statement);
}

void PrintMessage(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
}

}  // namespace upgrade
