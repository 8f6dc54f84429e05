// The record of the statements whose failure a chain reported, for the
// run's verdict.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chains/common/chain_database.h"

namespace upgrade {

// A statement whose failure was reported: the database it was sent to, its
// step (none outside the steps: a chain's version set-up or stamp) and its
// text.
struct ReportedStatement {
    ChainDatabase database;
    std::optional<int> step;
    std::string text;
};

// One chain's record, in the order the reports were printed. A report
// dropped with its step was not printed and is not recorded.
using ReportedStatements = std::vector<ReportedStatement>;

}  // namespace upgrade
