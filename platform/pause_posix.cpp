/*
 * Blocks the calling thread for at least the given time.
 */
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace platform {

void PauseMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
