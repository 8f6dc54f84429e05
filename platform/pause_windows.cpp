/*
 * Blocks the calling thread through the system's Sleep call.
 */
#include <windows.h>

#include "platform/platform.h"

namespace platform {

void PauseMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

}  // namespace platform
