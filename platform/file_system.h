// The tool's own file operations: the backup sets, the restore and its
// record, the run log and the run lock, and what the checks before a run
// look at. They go through one interface so that a test can fail any call,
// or cut the process off at it as a kill or a power cut would. No operation
// follows a link in the name it is given but those that say so, which look
// at or open what the database engine would; each gives the system's
// message when it fails ("" when it worked).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// An entry as the system tells of it, a link not followed.
struct EntryStatus {
    enum class Kind { Missing, Regular, Directory, Link, Other };
    Kind kind = Kind::Missing;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;  // since the epoch
    // POSIX owner, group and permission bits; 0 on Windows, where a file's
    // security goes with it through Replace.
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;
    // The file's identity on its volume: device and inode, or volume serial
    // number and file index.
    uint64_t device = 0;
    uint64_t file = 0;
    bool readOnly = false;  // Windows' read-only attribute
};

// An open file: a handle of the FileSystem that opened it.
struct Opened {
    int handle = -1;
    std::string failure;
};

struct ReadBytes {
    size_t count = 0;  // 0 at the end of the file
    std::string failure;
};

struct Listing {
    struct Entry {
        std::string name;
        EntryStatus::Kind kind;
        // As the directory gives it, no file opened: what a rehearsal samples
        // while the engine creates and removes its journals there.
        uint64_t size = 0;
    };
    std::vector<Entry> entries;  // without "." and ".."
    std::string failure;
};

struct FinalPathResult {
    std::filesystem::path path;
    std::string failure;
};

// The exclusive lock of an upgrade run on a file, created when missing. Once
// taken it is held until the process exits, however it ends, as the system
// drops it then. On Windows the file is opened with no sharing and removed
// when closed; elsewhere it is locked with flock and never removed, as
// removing it races with a run about to lock it. A link, a FIFO or anything
// but a regular file in its place is Refused, never followed or waited on;
// elsewhere a file of a user other than the runner and the working
// directory's owner is Refused too, as its owner could hold the lock for
// good. The file is made 0600 and, by root, given to the directory's owner.
struct RunLock {
    enum class Outcome { Taken, Held, Unavailable, Refused };
    Outcome outcome = Outcome::Unavailable;
    std::string reason;  // the system's message when Unavailable, what the file is when Refused
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A new regular file, opened for reading and writing; fails when the
    // name is taken by anything, a link included. POSIX: O_CREAT | O_EXCL |
    // O_NOFOLLOW with `mode`; Windows: CREATE_NEW, the folder's security.
    virtual Opened CreateNew(const std::filesystem::path& file, uint32_t mode) = 0;
    // An existing regular file, opened for reading without following a link
    // (Windows: a reparse point is refused) and without blocking on a FIFO;
    // anything but a regular file is refused once opened.
    virtual Opened OpenToRead(const std::filesystem::path& file) = 0;
    // An existing regular file, opened to write at its end, under the same
    // refusals as OpenToRead: every Write goes to the end of the file.
    virtual Opened OpenToAppend(const std::filesystem::path& file) = 0;
    virtual EntryStatus StatusOf(int handle) = 0;
    virtual ReadBytes Read(int handle, char* buffer, size_t size) = 0;
    // Reads from `offset` on, the position of Read left as it was.
    virtual ReadBytes ReadAt(int handle, uint64_t offset, char* buffer, size_t size) = 0;
    // Writes all of `size` bytes at the end of what was written so far.
    virtual std::string Write(int handle, const char* bytes, size_t size) = 0;
    // Writes what the system holds of the file to the disk.
    virtual std::string Flush(int handle) = 0;
    // The owner, group and mode of the open file (POSIX; nothing to do on
    // Windows). The owner and group are changed only when they differ.
    virtual std::string SetOwnerAndMode(int handle, uint32_t owner, uint32_t group, uint32_t mode) = 0;
    virtual std::string Close(int handle) = 0;

    // A new directory; fails when the name is taken. POSIX: with `mode`;
    // Windows: inheriting the parent's security.
    virtual std::string CreateDirectory(const std::filesystem::path& directory, uint32_t mode) = 0;
    // The owner and group of an entry, a link itself never followed (POSIX).
    virtual std::string GiveTo(const std::filesystem::path& entry, uint32_t owner, uint32_t group) = 0;
    // Makes the entries of `directory` (a new file, a rename, a removal)
    // last a power loss.
    virtual std::string FlushDirectory(const std::filesystem::path& directory) = 0;
    // Renames `from` to `to` in one step, replacing a file of that name.
    virtual std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Moves `replacement` over the existing file `replaced` in one step, the
    // replaced file's security and attributes kept (Windows: ReplaceFileW;
    // POSIX: a rename, the owner and mode having been set on the
    // replacement).
    virtual std::string Replace(const std::filesystem::path& replacement, const std::filesystem::path& replaced) = 0;
    // Removes a file, a link (not its target) or an empty directory.
    virtual std::string Remove(const std::filesystem::path& entry) = 0;
    // Clears the read-only attribute of an entry, which Windows will not
    // remove while it is set (Windows; nothing to do elsewhere).
    virtual std::string ClearReadOnly(const std::filesystem::path& entry) = 0;
    virtual Listing List(const std::filesystem::path& directory) = 0;
    virtual EntryStatus Status(const std::filesystem::path& entry) = 0;
    // The entry a chain of links ends at, as the engine finds the file it
    // opens; Missing also when the system cannot tell.
    virtual EntryStatus StatusFollowingLinks(const std::filesystem::path& entry) = 0;
    // The path a chain of links ends at, made absolute.
    virtual FinalPathResult FinalPath(const std::filesystem::path& entry) = 0;
    // The user the tool runs as (POSIX effective user; 0 on Windows), and
    // whether it may give files to another user (POSIX root).
    virtual uint32_t Runner() = 0;
    virtual bool MayGiveAway() = 0;

    // The write-access probes before a run. Why the existing file `file`
    // cannot be opened for reading and writing as the database engine opens
    // it, a link followed; empty when it can. It is opened and closed again
    // with nothing written; on Windows shared for reading and writing, so
    // that the handle of a program that shares the file does not count
    // against it, and a sharing violation counts as no reason, since
    // OpenInAnotherProcess tells that case.
    virtual std::string CannotOpenForWriting(const std::filesystem::path& file) = 0;
    // Why no file can be created and removed again in `directory`, as the
    // engine does with its journal; empty when one can.
    virtual std::string CannotCreateFileIn(const std::filesystem::path& directory) = 0;

    // The run lock on `file` (RunLock), for the rest of the process.
    virtual RunLock LockForTheRun(const std::filesystem::path& file) = 0;
    // Whether another process holds the lock on `file` now. The file is
    // never created, nor a link followed; one that cannot be opened is not
    // held.
    virtual bool LockHeld(const std::filesystem::path& file) = 0;

    // Makes `directory` the process's working directory, in which every name
    // relative to it is taken from then on: a rehearsal's databases are its
    // copies there.
    virtual std::string EnterDirectory(const std::filesystem::path& directory) = 0;
};

// The system's own.
FileSystem& SystemFileSystem();

}  // namespace platform
