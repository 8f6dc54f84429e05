#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// Read-only is enough for flock. No link followed, no blocking on a FIFO.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

RunLock Refused(int descriptor, const std::string& what) {
    if (descriptor >= 0) close(descriptor);
    return {RunLock::Outcome::Refused, what};
}

}  // namespace

RunLock LockForTheRun(const std::string& file) {
    // 0600: whoever can open the file can flock it and hold every run off.
    const int descriptor = open(file.c_str(), kOpenFlags | O_CREAT, 0600);
    if (descriptor < 0) {
        if (errno == ELOOP) return Refused(-1, "it is a link");
        if (errno == ENXIO) return Refused(-1, "it is not a regular file");
        return {RunLock::Outcome::Unavailable, std::strerror(errno)};
    }
    struct stat lock {};
    struct stat directory {};
    if (fstat(descriptor, &lock) != 0 || stat(".", &directory) != 0) {
        const int error = errno;
        close(descriptor);
        return {RunLock::Outcome::Unavailable, std::strerror(error)};
    }
    if (!S_ISREG(lock.st_mode)) return Refused(descriptor, "it is not a regular file");
    if (lock.st_uid != geteuid() && lock.st_uid != directory.st_uid) {
        return Refused(descriptor, "it belongs to user " + std::to_string(lock.st_uid));
    }
    // So that the owner's later runs can open it; a lock file an older run
    // left readable by all is closed to others now.
    if (geteuid() == 0 && (lock.st_uid != directory.st_uid || lock.st_gid != directory.st_gid)) {
        if (fchown(descriptor, directory.st_uid, directory.st_gid) != 0) {
            const int error = errno;
            close(descriptor);
            return {RunLock::Outcome::Unavailable, std::strerror(error)};
        }
    }
    if ((lock.st_mode & 07777) != 0600) fchmod(descriptor, 0600);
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
    struct stat lock {};
    // Shared, so that two reports at once do not see each other as a run.
    const bool held = fstat(descriptor, &lock) == 0 && S_ISREG(lock.st_mode) &&
                      flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return held;
}

std::string PerUserFileName(const std::string& stem, const std::string& extension) {
    return stem + "-" + std::to_string(geteuid()) + extension;
}

}  // namespace platform
