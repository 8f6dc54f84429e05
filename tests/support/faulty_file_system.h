// The file seam with faults: any call made to fail, the process cut off at a
// call as a kill would, and afterwards the disk as a power loss at that point
// would leave it. The code under test's backup and restore are run through it
// and what they left is checked against what they promise.
//
//   FaultyFileSystem files(scratch / "stash");
//   files.KillAt(12);              // call 12 and all after it do nothing
//   RunBackupThrough(files);       // unwinds through its error paths
//   ASSERT_EQ(files.PowerCut(), "");
//   // the disk now holds only what was flushed, file and directory, by
//   // call 11; a second run (through the system's seam) starts from there.
//
// Only changes made through this seam are known to it: what was written or
// moved around it survives the power cut, and so do the write-access probes
// and the run lock, which are passed to the system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace testing_db {

class FaultyFileSystem : public platform::FileSystem {
public:
    // `stash` is a directory of this object's own on the same volume as the
    // files under test (created when missing): the entries a rename, a
    // replace or a removal takes away are hard-linked there first, so that a
    // power cut can bring them back.
    explicit FaultyFileSystem(std::filesystem::path stash,
                              platform::FileSystem& system = platform::SystemFileSystem());
    ~FaultyFileSystem() override;

    // Call `operation` (counted from 1 over every call) fails with `message`
    // and does nothing.
    void FailAt(uint64_t operation, std::string message = "Input/output error");
    // Call `operation` and every later one fail with "killed" and do nothing.
    void KillAt(uint64_t operation);
    bool Killed() const { return killed_; }

    uint64_t Operations() const { return operations_; }
    // One line a call, in order: "Rename a -> b".
    const std::vector<std::string>& Log() const { return log_; }

    // The disk as after a power loss now (at the kill point, once killed):
    // each file's bytes written through this seam since its last Flush
    // dropped, and every change of a directory's entries not followed by a
    // FlushDirectory of that directory undone, the latest first. The files
    // still open are closed first, as the process is gone. Returns what could
    // not be undone ("" when all was). Forgets what it undid: a second cut
    // changes nothing.
    std::string PowerCut();

    platform::Opened CreateNew(const std::filesystem::path& file, uint32_t mode) override;
    platform::Opened OpenToRead(const std::filesystem::path& file) override;
    platform::Opened OpenToAppend(const std::filesystem::path& file) override;
    platform::EntryStatus StatusOf(int handle) override;
    platform::ReadBytes Read(int handle, char* buffer, size_t size) override;
    platform::ReadBytes ReadAt(int handle, uint64_t offset, char* buffer, size_t size) override;
    std::string Write(int handle, const char* bytes, size_t size) override;
    std::string Flush(int handle) override;
    std::string SetOwnerAndMode(int handle, uint32_t owner, uint32_t group, uint32_t mode) override;
    std::string Close(int handle) override;
    std::string CreateDirectory(const std::filesystem::path& directory, uint32_t mode) override;
    std::string GiveTo(const std::filesystem::path& entry, uint32_t owner, uint32_t group) override;
    std::string FlushDirectory(const std::filesystem::path& directory) override;
    std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::string Replace(const std::filesystem::path& replacement, const std::filesystem::path& replaced) override;
    std::string Remove(const std::filesystem::path& entry) override;
    std::string ClearReadOnly(const std::filesystem::path& entry) override;
    platform::Listing List(const std::filesystem::path& directory) override;
    platform::EntryStatus Status(const std::filesystem::path& entry) override;
    platform::EntryStatus StatusFollowingLinks(const std::filesystem::path& entry) override;
    platform::FinalPathResult FinalPath(const std::filesystem::path& entry) override;
    uint32_t Runner() override;
    bool MayGiveAway() override;
    std::string CannotOpenForWriting(const std::filesystem::path& file) override;
    std::string CannotCreateFileIn(const std::filesystem::path& directory) override;
    platform::RunLock LockForTheRun(const std::filesystem::path& file) override;
    bool LockHeld(const std::filesystem::path& file) override;
    std::string EnterDirectory(const std::filesystem::path& directory) override;

private:
    using Identity = std::pair<uint64_t, uint64_t>;  // device, file

    // A file written through the seam: where it is now and how much of it
    // the last Flush made last.
    struct WrittenFile {
        std::filesystem::path path;
        uint64_t flushedSize = 0;
        bool dirty = false;
    };

    // A change of directory entries, undone by a power cut until each of
    // its directories is flushed.
    struct Change {
        enum class Kind { Created, Moved, Removed };
        Kind kind;
        std::filesystem::path path;  // created or removed; where a move went
        std::filesystem::path from;  // where a move came from
        // The entry the move replaced or the removal took away, kept in the
        // stash; an empty directory is made anew.
        std::optional<std::filesystem::path> kept;
        bool keptDirectory = false;
        std::set<std::filesystem::path> unflushed;
    };

    // The outcome of counting one call: empty to go ahead, else the
    // injected failure.
    std::optional<std::string> Count(std::string line);
    std::string Describe(int handle) const;
    // Keeps the entry at `entry` (if any) in the stash before it is
    // replaced or removed; "" when there was nothing to keep.
    std::string Keep(const std::filesystem::path& entry, Change& change);
    void Track(const std::filesystem::path& path, const std::filesystem::path& newPath);
    std::string Move(const char* verb, const std::filesystem::path& from, const std::filesystem::path& to,
                     bool replace);

    platform::FileSystem& system_;
    std::filesystem::path stash_;
    uint64_t stashed_ = 0;

    uint64_t operations_ = 0;
    std::vector<std::string> log_;
    std::map<uint64_t, std::string> failures_;
    std::optional<uint64_t> killAt_;
    bool killed_ = false;

    struct OpenFile {
        std::filesystem::path path;
        std::optional<Identity> written;  // set for a file made by CreateNew
    };
    std::map<int, OpenFile> open_;
    std::map<Identity, WrittenFile> written_;
    std::vector<Change> changes_;
};

}  // namespace testing_db
