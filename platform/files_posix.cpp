#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    const std::string probe = directory + "/dbupgrade-write-check-" + std::to_string(getpid()) + ".tmp";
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

std::optional<uint64_t> SpaceAvailableFor(const std::string& file) {
    const std::unique_ptr<char, decltype(&std::free)> target(realpath(file.c_str(), nullptr), &std::free);
    std::string directory = ".";
    if (target != nullptr) {
        directory = target.get();
        directory.erase(directory.find_last_of('/') + 1);
    }
    struct statvfs volume {};
    if (statvfs(directory.c_str(), &volume) != 0) return std::nullopt;
    return uint64_t{volume.f_bavail} * volume.f_frsize;
}

}  // namespace platform
