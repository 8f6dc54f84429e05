#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// Read-only is enough for flock, and lets a user who did not create the file
// lock it. No blocking on a FIFO in the file's place.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

RunLock LockForTheRun(const std::string& file) {
    const int descriptor = open(file.c_str(), kOpenFlags | O_CREAT, 0644);
    if (descriptor < 0) return {RunLock::Outcome::Unavailable, std::strerror(errno)};
    // The descriptor stays open for the rest of the process: the lock lasts
    // as long as it does.
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return {RunLock::Outcome::Taken, {}};
    const int error = errno;
    close(descriptor);
    if (error == EWOULDBLOCK) return {RunLock::Outcome::Held, {}};
    return {RunLock::Outcome::Unavailable, std::strerror(error)};
}

bool LockHeld(const std::string& file) {
    const int descriptor = open(file.c_str(), kOpenFlags);
    if (descriptor < 0) return false;
    // Shared, so that two reports at once do not see each other as a run.
    const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return held;
}

}  // namespace platform
