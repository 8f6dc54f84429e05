// Why a command does not go on: its exit status and the one line that says
// so on standard error.
#pragma once

#include <optional>
#include <string>

#include "driver/exit_status.h"

namespace upgrade {

struct Refusal {
    ExitStatus status;
    // Without its line end.
    std::string line;
};

// What a check gives: nothing when the command may go on.
using CheckResult = std::optional<Refusal>;

// Prints the refusal's line on standard error, after what standard output
// holds, and gives its status.
ExitStatus Refuse(const Refusal& refusal);

}  // namespace upgrade
