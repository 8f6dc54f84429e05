// The tool's own files over the file seam: copies that are read back and
// compared, small records written whole, and what a root run creates given
// to the owner of the working directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace upgrade {

// The mode of the files and folders the tool creates for itself.
inline constexpr uint32_t kOwnFileMode = 0600;
inline constexpr uint32_t kOwnDirectoryMode = 0700;

// An open file of the seam, closed when it goes out of scope unless closed
// before, so that every path out of a function closes what it opened.
class OpenFile {
public:
    OpenFile(platform::FileSystem& files, int handle) : files_(&files), handle_(handle) {}
    OpenFile(OpenFile&& other) noexcept : files_(other.files_), handle_(other.handle_) { other.handle_ = -1; }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (handle_ >= 0) files_->Close(handle_);
    }
    int handle() const { return handle_; }
    // The close's failure, "" when it worked.
    std::string Close() {
        const int handle = handle_;
        handle_ = -1;
        return files_->Close(handle);
    }

private:
    platform::FileSystem* files_;
    int handle_;
};

struct Checksummed {
    uint64_t size = 0;
    std::string checksum;  // SHA-256 in hexadecimal, or the fingerprint for FingerprintOf
    std::string failure;   // what went wrong, naming the file; empty when it worked
};

// The size and checksum of the regular file `file`, read through without
// following a link.
Checksummed ChecksumOf(platform::FileSystem& files, const std::filesystem::path& file);

// The size of the regular file `file` and its fast fingerprint
// (file_fingerprint.h), for telling whether it changed.
Checksummed FingerprintOf(platform::FileSystem& files, const std::filesystem::path& file);

// Copies the regular file `from` (no link followed) into the new file `to`
// (created with `mode`, never over an existing name), flushes and closes it,
// then reads the copy back: its size and checksum, or the failure when any
// write fails or the copy differs from what was read.
Checksummed CopyToNew(platform::FileSystem& files, const std::filesystem::path& from,
                      const std::filesystem::path& to, uint32_t mode);

// Writes `bytes` into the new file `file`; every write, the flush and the
// close checked. The failure names the file.
std::string WriteNewFile(platform::FileSystem& files, const std::filesystem::path& file, std::string_view bytes,
                         uint32_t mode);

// A record of the tool's that a person may open (backup.txt, the record of
// an unfinished upgrade), written from `text`, whose lines end with LF,
// with `lineEnd` in their place: platform::kLineEnd, so that Windows
// editors show it line by line.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd);

// Such a record as read back, its lines ended with LF: each CR LF made LF
// when its first line ends so (a record made on Windows or copied from
// there), the text as it is when its first line ends with LF alone, and
// nothing when its lines end both ways.
std::optional<std::string> WithLineFeeds(std::string_view text);

struct FileText {
    std::string bytes;
    std::string failure;
};

// The whole regular file `file` (no link followed), refused when it is
// larger than `limit` bytes.
FileText ReadSmallFile(platform::FileSystem& files, const std::filesystem::path& file, uint64_t limit);

// When the tool runs as root: gives `entry` to the owner of the working
// directory, so that the owner's later runs can use it. Nothing otherwise.
std::string GiveToDirectoryOwner(platform::FileSystem& files, const std::filesystem::path& entry);

// Whether an entry belongs to the user running the tool or to the owner of
// the working directory: the only owners whose files the tool trusts.
bool OwnedByRunnerOrDirectoryOwner(platform::FileSystem& files, const platform::EntryStatus& status);

}  // namespace upgrade
