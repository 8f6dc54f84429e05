#include "chains/common/run_steps.h"

#include "chains/common/send.h"

namespace upgrade {

bool RunSteps(const std::vector<Step>& steps, int version, const Databases& databases, DbConnection& chainDatabase) {
    bool flagKept = true;
    for (const Step& step : steps) {
        if (step.number < version) continue;
        if (step.procedure != nullptr) {
            step.procedure(databases);
            continue;
        }
        for (const Statement& statement : step.statements) {
            DbConnection& connection = statement.target == Target::Arbitrage ? databases.arbitrage : chainDatabase;
            const bool sent = Send(connection, statement.text, statement.reportFormat.value_or(step.reportFormat));
            if (!sent && statement.clearsSuccessFlag) flagKept = false;
        }
    }
    return flagKept;
}

}  // namespace upgrade
