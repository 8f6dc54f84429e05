// The wait at the end of a run: only in a visible console window of this
// process alone with the keyboard on standard input; until a key after a
// failure, until a key or the time limit after a run that went through.
#include <gtest/gtest.h>

#include "driver/end_of_run_wait.h"
#include "driver/exit_status.h"

namespace {

using upgrade::EndOfRunWait;

TEST(EndOfRunWaitTest, OnlyInAVisibleWindowOfItsOwnReadingTheKeyboard) {
    struct Case {
        platform::ConsoleObservation console;
        int status;
        EndOfRunWait wait;
    };
    constexpr platform::ConsoleObservation kDoubleClicked{1, true, true};
    const Case cases[] = {
        {kDoubleClicked, upgrade::kExitDone, EndOfRunWait::UntilKeyOrFifteenSeconds},
        {kDoubleClicked, upgrade::kExitDatabaseUnreadable, EndOfRunWait::UntilKey},
        {kDoubleClicked, upgrade::kExitNoWriteAccess, EndOfRunWait::UntilKey},
        {kDoubleClicked, upgrade::kExitIncomplete, EndOfRunWait::UntilKey},
        // A command prompt, a script or an installer shares the console.
        {{2, true, true}, upgrade::kExitDone, EndOfRunWait::None},
        {{3, true, true}, upgrade::kExitNoWriteAccess, EndOfRunWait::None},
        // The system could not tell; and this system's own observation.
        {{0, true, true}, upgrade::kExitNoWriteAccess, EndOfRunWait::None},
        {platform::ObserveConsole(), upgrade::kExitNoWriteAccess, EndOfRunWait::None},
        // No window, or one started hidden.
        {{1, false, true}, upgrade::kExitNoWriteAccess, EndOfRunWait::None},
        {{1, false, true}, upgrade::kExitDone, EndOfRunWait::None},
        // Standard input redirected from a file, a pipe or NUL.
        {{1, true, false}, upgrade::kExitNoWriteAccess, EndOfRunWait::None},
        {{1, true, false}, upgrade::kExitDone, EndOfRunWait::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade::EndOfRunWaitFor(c.console, c.status), c.wait)
            << c.console.processes << " processes, visible " << c.console.windowVisible << ", console input "
            << c.console.inputIsConsole << ", status " << c.status;
    }
}

}  // namespace
