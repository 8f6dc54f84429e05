#include "chains/common/console.h"

#include <cstdio>

namespace upgrade {

void PrintReport(ReportFormat report, const char* statement) {
    if (report.format == nullptr) return;
    std::printf(report.format, statement);
}

void PrintMessage(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
}

}  // namespace upgrade
