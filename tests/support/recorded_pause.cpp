/*
 * Defines the platform's pause so that each requested length goes to one process-wide list, which
 * keeps its entries between tests until a caller clears it through the returned reference.
 */
#include "tests/support/recorded_pause.h"

#include "platform/platform.h"

namespace testing_db {

std::vector<unsigned>& RecordedPauses() {
    static std::vector<unsigned> pauses;
    return pauses;
}

}  // namespace testing_db

namespace platform {

void PauseMilliseconds(unsigned milliseconds) { testing_db::RecordedPauses().push_back(milliseconds); }

}  // namespace platform
