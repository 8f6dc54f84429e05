#include "tests/support/unprivileged_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>

namespace testing_db {
namespace fs = std::filesystem;

namespace {

// Whether the unprivileged user may search `directory`, asked of that user
// itself, so that every directory above counts as well.
bool UserMaySearch(const fs::path& directory) {
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) _exit(BecomeUnprivileged() && access(directory.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The directory made inside is created by root and given to the user, who
// needs only to search the way there.
fs::path ReachableTemporaryDirectory() {
    std::error_code error;
    const fs::path candidates[] = {fs::temp_directory_path(error), "/dev/shm", "/tmp", "/var/tmp"};
    for (const fs::path& candidate : candidates) {
        if (!candidate.empty() && fs::is_directory(candidate, error) && UserMaySearch(candidate)) return candidate;
    }
    throw std::runtime_error("no temporary directory that the unprivileged user may enter");
}

}  // namespace

bool BecomeUnprivileged() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedGroup) == 0 && setuid(kUnprivilegedUser) == 0;
}

void GiveToUnprivileged(const fs::path& path) {
    if (geteuid() == 0 && lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to the unprivileged user");
    }
}

UserScratchDirectory::UserScratchDirectory() {
    static const fs::path parent = ReachableTemporaryDirectory();
    std::random_device seed;
    path_ = parent / ("dbupgrade-user-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
    fs::create_directory(path_);
    fs::permissions(path_, fs::perms::owner_all);
    GiveToUnprivileged(path_);
}

UserScratchDirectory::~UserScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace testing_db
