#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/messages.h"
#include "platform/file_system.h"

namespace platform {
namespace {

std::string LastError() { return std::strerror(errno); }

std::string ItIsALink() { return upgrade::Text(upgrade::Message::kItIsALink); }

std::string ItIsNotARegularFile() { return upgrade::Text(upgrade::Message::kItIsNotARegularFile); }

// A write-access probe's reason, with what to change when it is the rights.
std::string WriteAccessReason() {
    const bool rights = errno == EACCES || errno == EPERM;
    const std::string reason = LastError();
    return rights ? upgrade::Text(upgrade::Message::kWriteDeniedGiveRightsAfterReason, {reason}) : reason;
}

EntryStatus StatusFrom(const struct stat& status) {
    EntryStatus entry;
    const mode_t type = status.st_mode & S_IFMT;
    entry.kind = type == S_IFREG   ? EntryStatus::Kind::Regular
                 : type == S_IFDIR ? EntryStatus::Kind::Directory
                 : type == S_IFLNK ? EntryStatus::Kind::Link
                                   : EntryStatus::Kind::Other;
    entry.size = static_cast<uint64_t>(status.st_size);
    entry.modifiedNanoseconds = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    entry.owner = status.st_uid;
    entry.group = status.st_gid;
    entry.mode = status.st_mode & 07777;
    entry.device = status.st_dev;
    entry.file = status.st_ino;
    return entry;
}

// A retry of a call that a signal cut short.
template <typename Call>
auto Uninterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// The lock file: read-only is enough for flock. No link followed, no
// blocking on a FIFO.
constexpr int kLockOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

RunLock LockRefused(int descriptor, const std::string& what) {
    if (descriptor >= 0) close(descriptor);
    return {RunLock::Outcome::Refused, what};
}

class PosixFileSystem final : public FileSystem {
public:
    Opened CreateNew(const std::filesystem::path& file, uint32_t mode) override {
        const int descriptor = Uninterrupted(
            [&] { return open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode); });
        if (descriptor < 0) return {-1, LastError()};
        return {descriptor, {}};
    }

    Opened OpenToRead(const std::filesystem::path& file) override { return OpenRegular(file, O_RDONLY); }

    Opened OpenToAppend(const std::filesystem::path& file) override {
        return OpenRegular(file, O_WRONLY | O_APPEND);
    }

    EntryStatus StatusOf(int handle) override {
        struct stat status {};
        if (fstat(handle, &status) != 0) return {};
        return StatusFrom(status);
    }

    ReadBytes ReadAt(int handle, uint64_t offset, char* buffer, size_t size) override {
        const ssize_t count = Uninterrupted([&] { return pread(handle, buffer, size, static_cast<off_t>(offset)); });
        if (count < 0) return {0, LastError()};
        return {static_cast<size_t>(count), {}};
    }

    ReadBytes Read(int handle, char* buffer, size_t size) override {
        const ssize_t count = Uninterrupted([&] { return read(handle, buffer, size); });
        if (count < 0) return {0, LastError()};
        return {static_cast<size_t>(count), {}};
    }

    std::string Write(int handle, const char* bytes, size_t size) override {
        while (size > 0) {
            const ssize_t written = Uninterrupted([&] { return write(handle, bytes, size); });
            if (written < 0) return LastError();
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return {};
    }

    std::string Flush(int handle) override { return fsync(handle) == 0 ? std::string() : LastError(); }

    std::string SetOwnerAndMode(int handle, uint32_t owner, uint32_t group, uint32_t mode) override {
        struct stat status {};
        if (fstat(handle, &status) != 0) return LastError();
        if ((status.st_uid != owner || status.st_gid != group) && fchown(handle, owner, group) != 0) {
            return LastError();
        }
        return fchmod(handle, mode) == 0 ? std::string() : LastError();
    }

    std::string Close(int handle) override { return close(handle) == 0 ? std::string() : LastError(); }

    std::string CreateDirectory(const std::filesystem::path& directory, uint32_t mode) override {
        return mkdir(directory.c_str(), mode) == 0 ? std::string() : LastError();
    }

    std::string GiveTo(const std::filesystem::path& entry, uint32_t owner, uint32_t group) override {
        return lchown(entry.c_str(), owner, group) == 0 ? std::string() : LastError();
    }

    // A new entry, a rename or a removal lasts a power loss only once its
    // directory is flushed.
    std::string FlushDirectory(const std::filesystem::path& directory) override {
        const std::filesystem::path name = directory.empty() ? "." : directory;
        const int descriptor = Uninterrupted([&] {
            return open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        });
        if (descriptor < 0) return LastError();
        const bool flushed = fsync(descriptor) == 0;
        const std::string failure = flushed ? std::string() : LastError();
        close(descriptor);
        return failure;
    }

    std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return rename(from.c_str(), to.c_str()) == 0 ? std::string() : LastError();
    }

    std::string Replace(const std::filesystem::path& replacement, const std::filesystem::path& replaced) override {
        return Rename(replacement, replaced);
    }

    std::string Remove(const std::filesystem::path& entry) override {
        struct stat status {};
        if (lstat(entry.c_str(), &status) != 0) return LastError();
        const int removed = S_ISDIR(status.st_mode) ? rmdir(entry.c_str()) : unlink(entry.c_str());
        return removed == 0 ? std::string() : LastError();
    }

    std::string ClearReadOnly(const std::filesystem::path& /*entry*/) override { return {}; }

    Listing List(const std::filesystem::path& directory) override {
        Listing listing;
        const int descriptor = Uninterrupted([&] {
            return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        });
        if (descriptor < 0) {
            listing.failure = LastError();
            return listing;
        }
        const std::unique_ptr<DIR, DirectoryCloser> entries(fdopendir(descriptor));
        if (entries == nullptr) {
            listing.failure = LastError();
            close(descriptor);
            return listing;
        }
        while (const dirent* entry = readdir(entries.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat status {};
            const bool found = fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
            const EntryStatus::Kind kind = found ? StatusFrom(status).kind : EntryStatus::Kind::Missing;
            listing.entries.push_back({name, kind, found ? static_cast<uint64_t>(status.st_size) : 0});
        }
        return listing;
    }

    EntryStatus Status(const std::filesystem::path& entry) override {
        struct stat status {};
        if (lstat(entry.c_str(), &status) != 0) return {};
        return StatusFrom(status);
    }

    FinalPathResult FinalPath(const std::filesystem::path& entry) override {
        const std::unique_ptr<char, decltype(&std::free)> target(realpath(entry.c_str(), nullptr), &std::free);
        if (target == nullptr) return {{}, LastError()};
        return {target.get(), {}};
    }

    EntryStatus StatusFollowingLinks(const std::filesystem::path& entry) override {
        struct stat status {};
        if (stat(entry.c_str(), &status) != 0) return {};
        return StatusFrom(status);
    }

    uint32_t Runner() override { return geteuid(); }

    bool MayGiveAway() override { return geteuid() == 0; }

    std::string CannotOpenForWriting(const std::filesystem::path& file) override {
        const int descriptor = open(file.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) return WriteAccessReason();
        close(descriptor);
        return {};
    }

    std::string CannotCreateFileIn(const std::filesystem::path& directory) override {
        const std::string probe =
            (directory / ("dbupgrade-write-check-" + std::to_string(getpid()) + ".tmp")).string();
        const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (descriptor < 0) return WriteAccessReason();
        close(descriptor);
        if (unlink(probe.c_str()) != 0) return LastError();
        return {};
    }

    RunLock LockForTheRun(const std::filesystem::path& file) override {
        // 0600: whoever can open the file can flock it and hold every run off.
        const int descriptor = open(file.c_str(), kLockOpenFlags | O_CREAT, 0600);
        if (descriptor < 0) {
            if (errno == ELOOP) return LockRefused(-1, ItIsALink());
            if (errno == ENXIO) return LockRefused(-1, ItIsNotARegularFile());
            return {RunLock::Outcome::Unavailable, LastError()};
        }
        struct stat lock {};
        struct stat directory {};
        if (fstat(descriptor, &lock) != 0 || stat(".", &directory) != 0) {
            const int error = errno;
            close(descriptor);
            return {RunLock::Outcome::Unavailable, std::strerror(error)};
        }
        if (!S_ISREG(lock.st_mode)) return LockRefused(descriptor, ItIsNotARegularFile());
        if (lock.st_uid != geteuid() && lock.st_uid != directory.st_uid) {
            const std::string owner = std::to_string(lock.st_uid);
            return LockRefused(descriptor, upgrade::Text(upgrade::Message::kItBelongsToUser, {owner}));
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
        // The descriptor stays open for the rest of the process: the lock
        // lasts as long as it does.
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return {RunLock::Outcome::Taken, {}};
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) return {RunLock::Outcome::Held, {}};
        return {RunLock::Outcome::Unavailable, std::strerror(error)};
    }

    bool LockHeld(const std::filesystem::path& file) override {
        const int descriptor = open(file.c_str(), kLockOpenFlags);
        if (descriptor < 0) return false;
        struct stat lock {};
        // Shared, so that two reports at once do not see each other as a run.
        const bool held = fstat(descriptor, &lock) == 0 && S_ISREG(lock.st_mode) &&
                          flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(descriptor);
        return held;
    }

    std::string EnterDirectory(const std::filesystem::path& directory) override {
        return chdir(directory.c_str()) == 0 ? std::string() : LastError();
    }

private:
    // O_NONBLOCK so that a FIFO in a file's place cannot hold the run; what
    // is not a regular file is refused once open, before any byte moves.
    static Opened OpenRegular(const std::filesystem::path& file, int access) {
        const int descriptor = Uninterrupted(
            [&] { return open(file.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
        // ENXIO: a FIFO without a reader, opened to write, or a socket.
        if (descriptor < 0 && errno == ENXIO) return {-1, ItIsNotARegularFile()};
        if (descriptor < 0) return {-1, errno == ELOOP ? ItIsALink() : LastError()};
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(descriptor);
            return {-1, ItIsNotARegularFile()};
        }
        return {descriptor, {}};
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem files;
    return files;
}

}  // namespace platform
