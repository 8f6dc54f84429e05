/*
 * Reads, copies and writes whole files through the file seam and returns each failure as text
 * naming the file, an empty string meaning success. Digest, CopyToNew and ReadSmallFile share the
 * loop in ReadThrough and differ in what they do with each piece. CopyToNew hands back a checksum
 * only after the copy was flushed, closed and read again through ChecksumOf with the same result.
 * The line-end functions work on text in memory, and the ownership functions compare an entry with
 * the current directory.
 */
#include "driver/stored_files.h"

#include <vector>

#include "console/messages.h"
#include "driver/file_fingerprint.h"
#include "driver/sha256.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;

// Files pass through in pieces of at most 1,048,576 bytes, so memory use does not grow with the
// file in Digest and CopyToNew.
constexpr size_t kBufferSize = size_t{1} << 20;

std::string Named(Message doing, const fs::path& file, const std::string& reason) {
    return Text(doing, {platform::NarrowName(file), reason});
}

// Reads the open file through, handing each piece to `take`; the read's
// failure, or the one `take` gives.
template <typename Take>
std::string ReadThrough(platform::FileSystem& files, int handle, Take take) {
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const platform::ReadBytes read = files.Read(handle, buffer.data(), buffer.size());
        // Tested before the count, so that a failed read giving no bytes is not taken for the end
        // of the file. A short read is no end either: the loop goes on until a read gives zero.
        if (!read.failure.empty()) return read.failure;
        if (read.count == 0) return {};
        const std::string failure = take(buffer.data(), read.count);
        if (!failure.empty()) return failure;
    }
}

// The size of the regular file `file` and its digest by `Hash`.
template <typename Hash>
Checksummed Digest(platform::FileSystem& files, const fs::path& file) {
    const platform::Opened opened = files.OpenToRead(file);
    if (!opened.failure.empty()) return {0, {}, Named(Message::kStoredCannotRead, file, opened.failure)};
    OpenFile source(files, opened.handle);
    Hash digest;
    uint64_t size = 0;
    const std::string failure = ReadThrough(files, source.handle(), [&](const char* bytes, size_t count) {
        digest.Update(bytes, count);
        size += count;
        return std::string();
    });
    // A digest of part of a file never leaves here: on failure the size is 0 and the checksum
    // empty.
    if (!failure.empty()) return {0, {}, Named(Message::kStoredCannotRead, file, failure)};
    return {size, digest.FinishHex(), {}};
}

}  // namespace

Checksummed ChecksumOf(platform::FileSystem& files, const fs::path& file) { return Digest<Sha256>(files, file); }

Checksummed FingerprintOf(platform::FileSystem& files, const fs::path& file) {
    return Digest<FileFingerprint>(files, file);
}

// The source is opened first, so one that cannot be read leaves no new file behind. A failure
// after the creation returns with `to` still on disk.
Checksummed CopyToNew(platform::FileSystem& files, const fs::path& from, const fs::path& to, uint32_t mode) {
    const platform::Opened opened = files.OpenToRead(from);
    if (!opened.failure.empty()) return {0, {}, Named(Message::kStoredCannotRead, from, opened.failure)};
    OpenFile source(files, opened.handle);
    const platform::Opened created = files.CreateNew(to, mode);
    if (!created.failure.empty()) return {0, {}, Named(Message::kStoredCannotCreate, to, created.failure)};
    OpenFile copy(files, created.handle);
    Sha256 checksum;
    uint64_t size = 0;
    // Kept apart from what ReadThrough returns, which carries read and write failures in the same
    // string and cannot tell which file to name.
    std::string writeFailure;
    const std::string readFailure = ReadThrough(files, source.handle(), [&](const char* bytes, size_t count) {
        checksum.Update(bytes, count);
        size += count;
        writeFailure = files.Write(copy.handle(), bytes, count);
        return writeFailure;
    });
    // Must come before the read test: a write failure is also in `readFailure`, and the other
    // order would blame `from` for it.
    if (!writeFailure.empty()) return {0, {}, Named(Message::kStoredCannotWrite, to, writeFailure)};
    if (!readFailure.empty()) return {0, {}, Named(Message::kStoredCannotRead, from, readFailure)};
    std::string failure = files.Flush(copy.handle());
    if (!failure.empty()) return {0, {}, Named(Message::kStoredCannotWrite, to, failure)};
    // Closed by hand because the destructor would drop the failure of the close.
    failure = copy.Close();
    if (!failure.empty()) return {0, {}, Named(Message::kStoredCannotWrite, to, failure)};
    const std::string copied = checksum.FinishHex();
    // Read back through a handle of its own, so that a write the system
    // dropped or damaged is found before the copy is relied on.
    const Checksummed readBack = ChecksumOf(files, to);
    if (!readBack.failure.empty()) return readBack;
    // `size` and `copied` describe the bytes handed to Write, so the comparison needs no second
    // read of the source.
    if (readBack.size != size || readBack.checksum != copied) {
        return {0, {}, Text(Message::kStoredCopyDiffers, {platform::NarrowName(to), platform::NarrowName(from)})};
    }
    return readBack;
}

std::string WriteNewFile(platform::FileSystem& files, const fs::path& file, std::string_view bytes, uint32_t mode) {
    const platform::Opened created = files.CreateNew(file, mode);
    if (!created.failure.empty()) return Named(Message::kStoredCannotCreate, file, created.failure);
    OpenFile written(files, created.handle);
    // Each step runs only if the one before it worked, so the first failure is the one reported.
    // If Close is not reached, the destructor closes the file.
    std::string failure = files.Write(written.handle(), bytes.data(), bytes.size());
    if (failure.empty()) failure = files.Flush(written.handle());
    if (failure.empty()) failure = written.Close();
    return failure.empty() ? std::string() : Named(Message::kStoredCannotWrite, file, failure);
}

std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string written;
    written.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            written += lineEnd;
        } else {
            written += c;
        }
    }
    return written;
}

std::optional<std::string> WithLineFeeds(std::string_view text) {
    const size_t firstEnd = text.find('\n');
    // The first line end decides for the whole text. The test for `firstEnd > 0` keeps the look at
    // the byte before it inside the text when the text begins with LF.
    const bool crLf = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    std::string read;
    read.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        // A CR counts as a line end only directly before an LF; any other CR is kept as text.
        const bool lineEnd = text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
        if (!lineEnd) {
            read += text[at];
            continue;
        }
        // In "a\r\nb\n" the first line sets `crLf`, then the bare LF at index 4 does not match it
        // and the text is refused.
        if ((text[at] == '\r') != crLf) return std::nullopt;
        if (crLf) ++at;
        read += '\n';
    }
    return read;
}

FileText ReadSmallFile(platform::FileSystem& files, const fs::path& file, uint64_t limit) {
    const platform::Opened opened = files.OpenToRead(file);
    if (!opened.failure.empty()) return {{}, Named(Message::kStoredCannotRead, file, opened.failure)};
    OpenFile source(files, opened.handle);
    // Refuses a file already too large before any of it is read. The limit itself is allowed: with
    // 100, a file of 100 bytes passes and one of 101 does not.
    if (files.StatusOf(source.handle()).size > limit) {
        return {{}, Named(Message::kStoredCannotRead, file, Text(Message::kStoredTooLarge))};
    }
    FileText text;
    const std::string failure = ReadThrough(files, source.handle(), [&](const char* bytes, size_t count) {
        text.bytes.append(bytes, count);
        // Checked again on the bytes received, since the file may grow after its size was asked.
        // At most one buffer beyond the limit is held.
        return text.bytes.size() > limit ? Text(Message::kStoredTooLarge) : std::string();
    });
    if (!failure.empty()) return {{}, Named(Message::kStoredCannotRead, file, failure)};
    return text;
}

std::string GiveToDirectoryOwner(platform::FileSystem& files, const fs::path& entry) {
    if (!files.MayGiveAway()) return {};
    const platform::EntryStatus directory = files.Status(".");
    const platform::EntryStatus given = files.Status(entry);
    // Both owner and group must match to skip the change; a differing group alone is enough to
    // give the entry away.
    if (given.owner == directory.owner && given.group == directory.group) return {};
    const std::string failure = files.GiveTo(entry, directory.owner, directory.group);
    return failure.empty() ? std::string() : Named(Message::kStoredCannotGive, entry, failure);
}

bool OwnedByRunnerOrDirectoryOwner(platform::FileSystem& files, const platform::EntryStatus& status) {
    return status.owner == files.Runner() || status.owner == files.Status(".").owner;
}

}  // namespace upgrade
