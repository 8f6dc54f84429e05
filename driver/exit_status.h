// The tool's exit statuses, as driver/exit_statuses.def lists them.
#pragma once

#include <span>

#include "console/messages.h"

namespace upgrade {

enum ExitStatus : int {
#define EXIT_STATUS(name, number, meaning, whatToDo, chineseMeaning, chineseWhatToDo) name = number,
#include "driver/exit_statuses.def"
#undef EXIT_STATUS
};

// One meaning of an exit status, as the usage and the manual give it.
struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
    const char* whatToDo;
};

// Every meaning in `language`, by number, in the order the usage lists them.
std::span<const ExitStatusMeaning> ExitStatusMeanings(Language language);

}  // namespace upgrade
