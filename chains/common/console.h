// Console output of the chains: GBK bytes to standard output, unconverted.
#pragma once

#include <string>
#include <string_view>

#include "chains/common/step.h"

namespace upgrade {

// Prints `statement` in `reportFormat`, for its "%s"; a percent sign inside the
// statement is printed as it stands. A silent report format prints nothing.
void PrintReport(ReportFormat reportFormat, const char* statement);

// Prints a fixed message as it stands.
void PrintMessage(std::string_view message);

// While an object lives, reports are held back instead of printed, so that a
// step's reports come out only once its transaction has been committed.
// `Print` prints what was held, in order; whatever is still held when the
// object goes is dropped.
class HeldReports {
public:
    HeldReports();
    ~HeldReports();
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    void Print();

private:
    friend void PrintReport(ReportFormat reportFormat, const char* statement);
    std::string reports_;
};

}  // namespace upgrade
