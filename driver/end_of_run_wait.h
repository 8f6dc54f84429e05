// The wait before the console window closes: a run started by a double-click
// in Explorer has a window of its own, which would close as the program exits
// and take its lines with it.
#pragma once

#include "platform/platform.h"

namespace upgrade {

enum class EndOfRunWait {
    None,
    UntilKey,                  // the run failed: its reader closes the window
    UntilKeyOrFifteenSeconds,  // the run went through: the window closes on its own
};

// Waits only in a window of this process alone that shows, with the keyboard
// on standard input: a process sharing the console (a command prompt, a
// script, an installer) keeps it open or reads the status itself.
EndOfRunWait EndOfRunWaitFor(const platform::ConsoleObservation& console, int exitStatus);

// Observes the console and, when the run is to wait, says so on standard error
// after an empty line and waits.
void WaitBeforeTheWindowCloses(int exitStatus);

}  // namespace upgrade
