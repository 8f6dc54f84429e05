#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

std::filesystem::path SystemPath(const std::string& name) { return name; }

std::string NarrowName(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

std::string WorkingDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? path : ".";
}

std::string WorkingDirectoryIdentity() { return WorkingDirectory(); }

namespace {

// Any lock of another process on any byte of the open file: a probe for a
// write lock over the whole file conflicts with each of them, shared or not.
bool LockedByAnotherProcess(int descriptor) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    return fcntl(descriptor, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The file among the descriptors of another process in /proc; processes
// this user may not look into are passed over.
bool OpenInAProcessListed(const struct stat& file) {
    const Directory processes(opendir("/proc"));
    if (processes == nullptr) return false;
    const std::string self = std::to_string(getpid());
    while (const dirent* process = readdir(processes.get())) {
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])) || self == process->d_name) continue;
        const std::string descriptors = std::string("/proc/") + process->d_name + "/fd/";
        const Directory listed(opendir(descriptors.c_str()));
        if (listed == nullptr) continue;
        while (const dirent* descriptor = readdir(listed.get())) {
            struct stat opened {};
            if (descriptor->d_name[0] == '.') continue;
            if (stat((descriptors + descriptor->d_name).c_str(), &opened) != 0) continue;
            if (opened.st_dev == file.st_dev && opened.st_ino == file.st_ino) return true;
        }
    }
    return false;
}

}  // namespace

bool OpenInAnotherProcess(const std::string& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat opened {};
    // Closing drops this process's own locks on the file, which it has none of.
    const bool held =
        LockedByAnotherProcess(descriptor) || (fstat(descriptor, &opened) == 0 && OpenInAProcessListed(opened));
    close(descriptor);
    return held;
}

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.find_last_of('/') + 1);
}

std::string ChangeDirectoryCommand(const std::string& directory) {
    const bool plain = directory.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                   "0123456789/._-+") == std::string::npos;
    if (plain) return "cd " + directory;
    std::string quoted = "'";
    for (const char c : directory) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "cd " + quoted + "'";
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

std::string PerUserFileName(const std::string& stem, const std::string& extension) {
    return stem + "-" + std::to_string(geteuid()) + extension;
}

std::string SystemVersion() {
    struct utsname system {};
    if (uname(&system) != 0) return "(system unknown)";
    return std::string(system.sysname) + " " + system.release;
}

std::string ComputerName() {
    struct utsname system {};
    return uname(&system) == 0 ? system.nodename : "";
}

}  // namespace platform
