// The user the tests run the tool and the write check as when they run as
// root, whom root's disregard of file modes would hide: nobody. That user
// reaches only what it is given, so the tests hand it copies in a directory
// of its own rather than the build tree, which may lie where only root may go.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_db {

inline constexpr uid_t kUnprivilegedUser = 65534;   // nobody
inline constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

// In a child process: becomes the unprivileged user when the process is
// root, and stays who it is otherwise. False when the change fails.
bool BecomeUnprivileged();

// Gives `path` (not what a link names) to the unprivileged user when the
// process is root; throws when that fails.
void GiveToUnprivileged(const std::filesystem::path& path);

// A fresh directory that the unprivileged user owns (mode 700), removed with
// the object. It lies in the first temporary directory that user may enter
// (the system's, /dev/shm, /tmp, /var/tmp), since TMPDIR may lie below a
// directory closed to it; throws when there is none.
class UserScratchDirectory {
public:
    UserScratchDirectory();
    ~UserScratchDirectory();
    UserScratchDirectory(const UserScratchDirectory&) = delete;
    UserScratchDirectory& operator=(const UserScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_db
