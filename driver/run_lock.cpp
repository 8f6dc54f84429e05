#include "driver/run_lock.h"

#include <optional>

#include "console/messages.h"
#include "driver/run_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

std::string AnotherRunMessage() {
    // The holder writes its header right after taking the lock; until then,
    // or when it cannot write the log, the last header is an older run's.
    const std::optional<LastRun> last = ReadLastRun(LoggedRuns::All);
    if (last && !last->started.empty() && !last->finished) return Text(Message::kAnotherRunSince, {last->started});
    return Text(Message::kAnotherRun);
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
            return {Refusal{kExitRunLockHeld, Text(Message::kRunLockNotOurs, {kRunLockFile, lock.reason})}, {}};
        case platform::RunLock::Outcome::Unavailable:
            break;
    }
    return {std::nullopt, Text(Message::kRunLockUnavailable, {kRunLockFile, lock.reason})};
}

bool RunInProgress() { return platform::SystemFileSystem().LockHeld(kRunLockFile); }

}  // namespace upgrade
