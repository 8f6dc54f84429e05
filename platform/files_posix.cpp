/*
 * Tries the access for real, by opening the file or creating a probe file, and returns the
 * system's error text, or an empty string on success.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

std::string CannotOpenForWriting(const std::string& file) {
    const int descriptor = open(file.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    return {};
}

std::string CannotCreateFileIn(const std::string& directory) {
    // The process id keeps the probes of two simultaneous runs apart.
    const std::string probe = directory + "/dbupgrade-write-check-" + std::to_string(getpid()) + ".tmp";
    // O_EXCL fails on an existing file, so the unlink below removes a file made here.
    const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    if (unlink(probe.c_str()) != 0) return std::strerror(errno);
    return {};
}

std::string WorkingDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? path : ".";
}

}  // namespace platform
