#include "platform/platform.h"

namespace platform {

// No console here is a program's own window that closes with it: the
// observation gives no processes, so a run never waits and never asks for
// the wait below.
ConsoleObservation ObserveConsole() { return {}; }

void WaitForKeyPress(std::optional<unsigned> /*limitMilliseconds*/) {}

}  // namespace platform
