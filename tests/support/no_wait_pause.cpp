// A pause that returns at once, linked in place of the platform's: for
// programs whose runs no test or benchmark wants to wait for.
#include "platform/platform.h"

namespace platform {

void PauseMilliseconds(unsigned) {}

}  // namespace platform
