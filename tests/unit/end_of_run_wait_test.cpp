// The wait at the end of a run: only for a person who double-clicked, in a
// visible console window of this process alone with the keyboard on
// standard input, started by no command interpreter, script host, scheduler
// or service, and never with --no-wait; until a key after a failure, until a
// key or the time limit after a run that went through.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/end_of_run_wait.h"
#include "driver/exit_status.h"

namespace {

using upgrade::EndOfRunWait;

platform::ConsoleObservation OwnWindowStartedBy(const char* parent) { return {1, true, true, parent}; }

TEST(EndOfRunWaitTest, OnlyForAPersonWhoDoubleClicked) {
    struct Case {
        platform::ConsoleObservation console;
        int status;
        bool noWait;
        EndOfRunWait wait;
    };
    const platform::ConsoleObservation doubleClicked = OwnWindowStartedBy("explorer.exe");
    const Case cases[] = {
        {doubleClicked, upgrade::kExitDone, false, EndOfRunWait::UntilKeyOrFifteenSeconds},
        {doubleClicked, upgrade::kExitDatabaseUnreadable, false, EndOfRunWait::UntilKey},
        {doubleClicked, upgrade::kExitNoWriteAccess, false, EndOfRunWait::UntilKey},
        {doubleClicked, upgrade::kExitIncomplete, false, EndOfRunWait::UntilKey},
        // Another file manager, or a parent that has ended.
        {OwnWindowStartedBy("TotalCmd64.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::UntilKey},
        {OwnWindowStartedBy(""), upgrade::kExitDone, false, EndOfRunWait::UntilKeyOrFifteenSeconds},
        // --no-wait, or DBUPGRADE_NO_WAIT=1.
        {doubleClicked, upgrade::kExitDone, true, EndOfRunWait::None},
        {doubleClicked, upgrade::kExitNoWriteAccess, true, EndOfRunWait::None},
        // start /wait and start /min from a command prompt or a batch file
        // (start.exe under Wine), a script, a scheduled task, a service: a
        // window of its own that nobody may be looking at.
        {OwnWindowStartedBy("cmd.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("CMD.EXE"), upgrade::kExitDone, false, EndOfRunWait::None},
        {OwnWindowStartedBy("start.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("powershell.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("pwsh.exe"), upgrade::kExitDone, false, EndOfRunWait::None},
        {OwnWindowStartedBy("wscript.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("cscript.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("taskeng.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("taskhostw.exe"), upgrade::kExitDone, false, EndOfRunWait::None},
        {OwnWindowStartedBy("svchost.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {OwnWindowStartedBy("services.exe"), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        // A command prompt, a script or an installer shares the console.
        {{2, true, true, "explorer.exe"}, upgrade::kExitDone, false, EndOfRunWait::None},
        {{3, true, true, "cmd.exe"}, upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        // The system could not tell; and this system's own observation.
        {{0, true, true, "explorer.exe"}, upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {platform::ObserveConsole(), upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        // No window, or one started hidden.
        {{1, false, true, "explorer.exe"}, upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {{1, false, true, "explorer.exe"}, upgrade::kExitDone, false, EndOfRunWait::None},
        // Standard input redirected from a file, a pipe or NUL.
        {{1, true, false, "explorer.exe"}, upgrade::kExitNoWriteAccess, false, EndOfRunWait::None},
        {{1, true, false, "explorer.exe"}, upgrade::kExitDone, false, EndOfRunWait::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade::EndOfRunWaitFor(c.console, c.status, c.noWait), c.wait)
            << c.console.processes << " processes, visible " << c.console.windowVisible << ", console input "
            << c.console.inputIsConsole << ", parent \"" << c.console.parentProgram << "\", status " << c.status
            << ", no wait " << c.noWait;
    }
}

TEST(EndOfRunWaitTest, TheEnvironmentAsksForNoWaitWithOneAlone) {
    struct Case {
        const char* value;  // nullptr: not set
        bool noWait;
    };
    const Case cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"yes", false}, {"1 ", false}};
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            unsetenv("DBUPGRADE_NO_WAIT");
        } else {
            setenv("DBUPGRADE_NO_WAIT", c.value, 1);
        }
        EXPECT_EQ(upgrade::NoWaitFromTheEnvironment(), c.noWait) << (c.value ? c.value : "(not set)");
    }
    unsetenv("DBUPGRADE_NO_WAIT");
}

}  // namespace
