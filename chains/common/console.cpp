#include "chains/common/console.h"

#include <cstdio>

namespace upgrade {
namespace {

HeldReports* holding = nullptr;

// The report as printf writes it, measured first and never cut.
std::string FormatReport(const char* format, const char* statement) {
    const int length = std::snprintf(nullptr, 0, format, statement);
    if (length <= 0) return {};
    std::string report(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(report.data(), report.size(), format, statement);
    report.pop_back();
    return report;
}

}  // namespace

HeldReports::HeldReports() { holding = this; }

HeldReports::~HeldReports() { holding = nullptr; }

void HeldReports::Print() {
    PrintMessage(reports_);
    reports_.clear();
}

void PrintReport(ReportFormat reportFormat, const char* statement) {
    if (reportFormat.format == nullptr) return;
    std::string report = FormatReport(reportFormat.format, statement);
    if (holding != nullptr) {
        holding->reports_ += report;
    } else {
        PrintMessage(report);
    }
}

void PrintMessage(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
}

}  // namespace upgrade
