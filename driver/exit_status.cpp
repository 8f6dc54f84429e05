#include "driver/exit_status.h"

namespace upgrade {
namespace {

constexpr ExitStatusMeaning kMeanings[] = {
#define EXIT_STATUS(name, number, meaning, whatToDo) {name, meaning, whatToDo},
#include "driver/exit_statuses.def"
#undef EXIT_STATUS
};

}  // namespace

std::span<const ExitStatusMeaning> ExitStatusMeanings() { return kMeanings; }

}  // namespace upgrade
