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

// Waits only for a person who double-clicked: in a window of this process
// alone that shows, with the keyboard on standard input, started by a
// program that is no command interpreter, script host, scheduler or service.
// A process sharing the console (a command prompt, a script, an installer)
// keeps it open or reads the status itself; "start /wait", a scheduled task
// or a service gives the program a console of its own that nobody may be
// looking at, and waits for its exit status. `noWait` (--no-wait, or
// DBUPGRADE_NO_WAIT=1) never waits.
EndOfRunWait EndOfRunWaitFor(const platform::ConsoleObservation& console, int exitStatus, bool noWait);

// Whether the environment asks for no wait: DBUPGRADE_NO_WAIT is 1.
bool NoWaitFromTheEnvironment();

// Observes the console and, when the run is to wait, says so on standard error
// after an empty line and waits.
void WaitBeforeTheWindowCloses(int exitStatus, bool noWait);

}  // namespace upgrade
