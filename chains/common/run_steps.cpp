#include "chains/common/run_steps.h"

#include "chains/common/send.h"

namespace upgrade {

bool RunSteps(const std::vector<Step>& steps, int version, const TargetConnection& connection) {
    bool flagKept = true;
    for (const Step& step : steps) {
        if (step.number < version) continue;
        if (step.procedure != nullptr) {
            step.procedure();
            continue;
        }
        for (const Statement& statement : step.statements) {
            const bool sent =
                Send(connection(statement.target), statement.text.c_str(), statement.report.value_or(step.report));
            if (!sent && statement.clearsSuccessFlag) flagKept = false;
        }
    }
    return flagKept;
}

}  // namespace upgrade
