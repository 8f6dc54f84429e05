/*
 * Expands driver/exit_statuses.def once per language into two static tables, so the returned spans
 * stay valid for the whole run. Both keep the order of the list; a language other than Chinese
 * gets the English table.
 */
#include "driver/exit_status.h"

namespace upgrade {
namespace {

constexpr ExitStatusMeaning kEnglishMeanings[] = {
#define EXIT_STATUS(name, number, meaning, whatToDo, chineseMeaning, chineseWhatToDo) {name, meaning, whatToDo},
#include "driver/exit_statuses.def"
#undef EXIT_STATUS
};

constexpr ExitStatusMeaning kChineseMeanings[] = {
#define EXIT_STATUS(name, number, meaning, whatToDo, chineseMeaning, chineseWhatToDo) \
    {name, chineseMeaning, chineseWhatToDo},
#include "driver/exit_statuses.def"
#undef EXIT_STATUS
};

}  // namespace

std::span<const ExitStatusMeaning> ExitStatusMeanings(Language language) {
    if (language == Language::Chinese) return kChineseMeanings;
    return kEnglishMeanings;
}

}  // namespace upgrade
