#include "platform/platform.h"

namespace platform {

// Nothing to settle: Windows raises no signal for a pipe whose reader is
// gone, and the C runtime marks a standard stream without a handle as open
// with no handle behind it, so that no file the run opens gets its number and
// a write to it fails, which the console sink drops.
void SettleConsoleStreams() {}

}  // namespace platform
