/*
 * Prints and records a failed statement's report at once, or holds it in the step's StepReports
 * until Print releases text and records together.
 */
#include "chains/common/chain_connection.h"

#include "console/console.h"

namespace upgrade {

void ChainConnection::Report(ReportFormat reportFormat, const std::string& statement) {
    if (reportFormat.format == nullptr) return;
    const std::string report = ReportText(reportFormat, statement.c_str());
    if (held_ != nullptr) {
        held_->reports_ += report;
        held_->held_.push_back({record_, {database_, held_->step_, statement}});
        return;
    }
    PrintMessage(report);
    record_.push_back({database_, std::nullopt, statement});
}

void StepReports::Print() {
    PrintMessage(reports_);
    reports_.clear();
    // Each statement goes to the record of the connection that reported it; clearing afterwards
    // keeps a second call from repeating any.
    for (Held& held : held_) held.record.push_back(std::move(held.statement));
    held_.clear();
}

}  // namespace upgrade
