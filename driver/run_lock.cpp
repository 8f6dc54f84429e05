#include "driver/run_lock.h"

#include <optional>

#include "driver/run_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

std::string AnotherRunMessage() {
    // The holder writes its header right after taking the lock; until then,
    // or when it cannot write the log, the last header is an older run's.
    const std::optional<LastRun> last = ReadLastRun();
    const std::string since = last && !last->started.empty() && !last->finished ? " since " + last->started : "";
    return "Another dbupgrade is running in this directory" + since + "; wait for it to end.";
}

}  // namespace

RunLockResult LockTheRun() {
    platform::FileSystem& files = platform::SystemFileSystem();
    platform::RunLock lock = files.LockForTheRun(kRunLockFile);
    if (lock.outcome == platform::RunLock::Outcome::Held) {
        // --status looks at the lock for a moment; a run that started in
        // that moment should not take it for another run.
        platform::PauseMilliseconds(100);
        lock = files.LockForTheRun(kRunLockFile);
    }
    switch (lock.outcome) {
        case platform::RunLock::Outcome::Taken:
            return {};
        case platform::RunLock::Outcome::Held:
            return {Refusal{kExitRunLockHeld, AnotherRunMessage()}, {}};
        case platform::RunLock::Outcome::Refused:
            return {Refusal{kExitRunLockHeld, std::string("dbupgrade: ") + kRunLockFile +
                                                  " is not a file of yours or of the folder's owner (" + lock.reason +
                                                  "): move it away, then run dbupgrade again"},
                    {}};
        case platform::RunLock::Outcome::Unavailable:
            break;
    }
    return {std::nullopt, std::string("dbupgrade: cannot lock ") + kRunLockFile + " (" + lock.reason +
                              "); the run goes on, but a second dbupgrade started now would not be stopped"};
}

bool RunInProgress() { return platform::SystemFileSystem().LockHeld(kRunLockFile); }

}  // namespace upgrade
