/*
 * Passes file-system calls on to a real system and records enough to undo what was never flushed.
 * Count first numbers and logs a call and may refuse it; a refused call reaches neither the system
 * nor the records. Otherwise written_ holds, by file identity, the size the last Flush covered,
 * and changes_ lists entry changes in order, each with the directories still to be flushed.
 * PowerCut works from both: it cuts the files, then undoes the entries, bringing replaced and
 * removed ones back from the stash.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>
#include <system_error>

namespace testing_db {
namespace fs = std::filesystem;
namespace {

// One spelling per entry, so that a directory flushed as "d/" or "./d" is the
// parent recorded for "d/f".
fs::path Normal(const fs::path& path) {
    // An empty path stands for the current directory. With /w as that directory, "d/" normalizes
    // to "/w/d/", whose empty file name the next line drops; a root is left whole.
    fs::path normal = fs::absolute(path.empty() ? fs::path(".") : path).lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

fs::path Parent(const fs::path& path) { return Normal(path).parent_path(); }

// Compares whole components, so /a/bc is not within /a/b. A path counts as within itself.
bool Within(const fs::path& path, const fs::path& directory) {
    const auto [inDirectory, inPath] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    return inDirectory == directory.end();
}

// `path`, or what lies at it, once `from` has become `to`.
fs::path Moved(const fs::path& path, const fs::path& from, const fs::path& to) {
    if (!Within(path, from)) return path;
    // For /d/a/f with /d/a moved to /d/b, `rest` is "f" and the result /d/b/f. For the moved entry
    // itself it is ".", and `to` is returned without a trailing dot.
    const fs::path rest = path.lexically_relative(from);
    return rest == "." ? to : to / rest;
}

}  // namespace

FaultyFileSystem::FaultyFileSystem(fs::path stash, platform::FileSystem& system)
    : system_(system), stash_(Normal(stash)) {}

// Closes what is still open, such as handles whose Close was refused. Nothing is undone here:
// without a PowerCut the disk stays as the calls made it.
FaultyFileSystem::~FaultyFileSystem() {
    for (const auto& [handle, file] : open_) system_.Close(handle);
    std::error_code ignored;
    fs::remove_all(stash_, ignored);
}

void FaultyFileSystem::FailAt(uint64_t operation, std::string message) { failures_[operation] = std::move(message); }

void FaultyFileSystem::KillAt(uint64_t operation) { killAt_ = operation; }

std::optional<std::string> FaultyFileSystem::Count(std::string line) {
    ++operations_;
    log_.push_back(std::move(line));
    // At or past the number, so a number already passed kills at the next call. A kill wins over a
    // failure set for the same call.
    if (killAt_ && operations_ >= *killAt_) killed_ = true;
    if (killed_) return "killed";
    const auto failure = failures_.find(operations_);
    if (failure != failures_.end()) return failure->second;
    return std::nullopt;
}

std::string FaultyFileSystem::Describe(int handle) const {
    const auto file = open_.find(handle);
    return file == open_.end() ? "handle " + std::to_string(handle) : file->second.path.string();
}

platform::Opened FaultyFileSystem::CreateNew(const fs::path& file, uint32_t mode) {
    if (auto failure = Count("CreateNew " + file.string())) return {-1, *failure};
    const platform::Opened opened = system_.CreateNew(file, mode);
    if (!opened.failure.empty()) return opened;
    // Asked of the system directly, so that this lookup takes no number and cannot be refused.
    const platform::EntryStatus status = system_.StatusOf(opened.handle);
    const Identity identity{status.device, status.file};
    open_[opened.handle] = {file, identity};
    // Keyed by identity, so the record holds through renames. It is assigned outright, as a new
    // file may get the number of a removed one, and starts at 0: a file written but never flushed
    // is cut to nothing.
    written_[identity] = {Normal(file), 0, false};
    Change change{Change::Kind::Created, Normal(file), {}, {}, false, {Parent(file)}};
    changes_.push_back(std::move(change));
    return opened;
}

platform::Opened FaultyFileSystem::OpenToRead(const fs::path& file) {
    if (auto failure = Count("OpenToRead " + file.string())) return {-1, *failure};
    const platform::Opened opened = system_.OpenToRead(file);
    if (opened.failure.empty()) open_[opened.handle] = {file, std::nullopt};
    return opened;
}

platform::Opened FaultyFileSystem::OpenToAppend(const fs::path& file) {
    if (auto failure = Count("OpenToAppend " + file.string())) return {-1, *failure};
    const platform::Opened opened = system_.OpenToAppend(file);
    if (!opened.failure.empty()) return opened;
    const platform::EntryStatus status = system_.StatusOf(opened.handle);
    // The identity finds the record of a file written earlier under another handle or name. Such a
    // record is kept: with 100 bytes written and 40 flushed before, a power cut still goes back to
    // 40.
    const Identity identity{status.device, status.file};
    open_[opened.handle] = {file, identity};
    // What the file held before is taken to be on the disk.
    written_.try_emplace(identity, WrittenFile{Normal(file), status.size, false});
    return opened;
}

platform::EntryStatus FaultyFileSystem::StatusOf(int handle) {
    // The injected message is dropped here: the caller gets a default status.
    if (Count("StatusOf " + Describe(handle))) return {};
    return system_.StatusOf(handle);
}

platform::ReadBytes FaultyFileSystem::Read(int handle, char* buffer, size_t size) {
    if (auto failure = Count("Read " + Describe(handle))) return {0, *failure};
    return system_.Read(handle, buffer, size);
}

platform::ReadBytes FaultyFileSystem::ReadAt(int handle, uint64_t offset, char* buffer, size_t size) {
    if (auto failure = Count("ReadAt " + Describe(handle) + " " + std::to_string(offset))) return {0, *failure};
    return system_.ReadAt(handle, offset, buffer, size);
}

std::string FaultyFileSystem::Write(int handle, const char* bytes, size_t size) {
    if (auto failure = Count("Write " + Describe(handle) + " " + std::to_string(size) + " bytes")) return *failure;
    std::string failure = system_.Write(handle, bytes, size);
    // A failed write may have written part.
    const auto file = open_.find(handle);
    // Files opened only to read have no identity here and need no record.
    if (file != open_.end() && file->second.written) written_[*file->second.written].dirty = true;
    return failure;
}

std::string FaultyFileSystem::Flush(int handle) {
    if (auto failure = Count("Flush " + Describe(handle))) return *failure;
    std::string failure = system_.Flush(handle);
    const auto file = open_.find(handle);
    if (failure.empty() && file != open_.end() && file->second.written) {
        WrittenFile& written = written_[*file->second.written];
        // After 40 bytes, a Flush and 60 more, a power cut takes the file from 100 back to 40. A
        // failed flush leaves the earlier size in force.
        written.flushedSize = system_.StatusOf(handle).size;
        written.dirty = false;
    }
    return failure;
}

std::string FaultyFileSystem::SetOwnerAndMode(int handle, uint32_t owner, uint32_t group, uint32_t mode) {
    if (auto failure = Count("SetOwnerAndMode " + Describe(handle))) return *failure;
    return system_.SetOwnerAndMode(handle, owner, group, mode);
}

// Closing does not count as a flush: the file's record stays as it was. A refused Close leaves the
// handle in open_, for PowerCut or the destructor to close.
std::string FaultyFileSystem::Close(int handle) {
    if (auto failure = Count("Close " + Describe(handle))) return *failure;
    std::string failure = system_.Close(handle);
    open_.erase(handle);
    return failure;
}

std::string FaultyFileSystem::CreateDirectory(const fs::path& directory, uint32_t mode) {
    if (auto failure = Count("CreateDirectory " + directory.string())) return *failure;
    std::string failure = system_.CreateDirectory(directory, mode);
    if (failure.empty()) {
        // The new entry belongs to the parent, so it is the parent that must be flushed for the
        // directory to last.
        Change change{Change::Kind::Created, Normal(directory), {}, {}, false, {Parent(directory)}};
        changes_.push_back(std::move(change));
    }
    return failure;
}

std::string FaultyFileSystem::GiveTo(const fs::path& entry, uint32_t owner, uint32_t group) {
    if (auto failure = Count("GiveTo " + entry.string())) return *failure;
    return system_.GiveTo(entry, owner, group);
}

std::string FaultyFileSystem::FlushDirectory(const fs::path& directory) {
    if (auto failure = Count("FlushDirectory " + directory.string())) return *failure;
    std::string failure = system_.FlushDirectory(directory);
    if (failure.empty()) {
        const fs::path flushed = Normal(directory);
        // A change lasts once its set is empty. A move from one directory to another waits for
        // both: with only one flushed, it is still undone.
        for (Change& change : changes_) change.unflushed.erase(flushed);
    }
    return failure;
}

std::string FaultyFileSystem::Keep(const fs::path& entry, Change& change) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (!fs::exists(status) && !fs::is_symlink(status)) return {};
    // Only an empty directory can be replaced or removed: it is made anew.
    if (fs::is_directory(status)) {
        change.keptDirectory = true;
        return {};
    }
    fs::create_directories(stash_, error);
    const fs::path kept = stash_ / std::to_string(++stashed_);
    // A hard link keeps the very file without copying its bytes. Where none can be made, a copy
    // is, and a symbolic link is copied as a link, not as its target.
    fs::create_hard_link(entry, kept, error);
    if (error) {
        error.clear();
        if (fs::is_symlink(status)) {
            fs::copy_symlink(entry, kept, error);
        } else {
            fs::copy_file(entry, kept, error);
        }
    }
    if (error) return "the test's file system cannot keep " + entry.string() + " in " + stash_.string() + ": " +
                      error.message();
    change.kept = kept;
    return {};
}

// Goes through all the records because moving a directory moves what is under it: with d moved to
// e, the record at d/f goes to e/f.
void FaultyFileSystem::Track(const fs::path& path, const fs::path& newPath) {
    for (auto& [identity, file] : written_) file.path = Moved(file.path, path, newPath);
}

std::string FaultyFileSystem::Move(const char* verb, const fs::path& from, const fs::path& to, bool replace) {
    if (auto failure = Count(std::string(verb) + " " + from.string() + " -> " + to.string())) return *failure;
    Change change{Change::Kind::Moved, Normal(to), Normal(from), {}, false, {Parent(to), Parent(from)}};
    // Must come before the system's call, which may destroy the entry at `to`. If that entry
    // cannot be kept, the move is not made, since it could not be undone.
    if (std::string failure = Keep(to, change); !failure.empty()) return failure;
    std::string failure = replace ? system_.Replace(from, to) : system_.Rename(from, to);
    if (!failure.empty()) {
        std::error_code ignored;
        if (change.kept) fs::remove(*change.kept, ignored);
        return failure;
    }
    // The replaced file's record goes first. With a moved over b, b's record goes to the stash,
    // then a's to b; the other way round, both would stand at b and be sent to the stash.
    if (change.kept) Track(change.path, *change.kept);
    Track(change.from, change.path);
    changes_.push_back(std::move(change));
    return failure;
}

std::string FaultyFileSystem::Rename(const fs::path& from, const fs::path& to) {
    return Move("Rename", from, to, false);
}

std::string FaultyFileSystem::Replace(const fs::path& replacement, const fs::path& replaced) {
    return Move("Replace", replacement, replaced, true);
}

std::string FaultyFileSystem::Remove(const fs::path& entry) {
    if (auto failure = Count("Remove " + entry.string())) return *failure;
    Change change{Change::Kind::Removed, Normal(entry), {}, {}, false, {Parent(entry)}};
    if (std::string failure = Keep(entry, change); !failure.empty()) return failure;
    std::string failure = system_.Remove(entry);
    if (!failure.empty()) {
        std::error_code ignored;
        if (change.kept) fs::remove(*change.kept, ignored);
        return failure;
    }
    // The record follows the removed file to the stash, so that its unflushed bytes are cut there
    // before it is brought back.
    if (change.kept) Track(change.path, *change.kept);
    changes_.push_back(std::move(change));
    return failure;
}

std::string FaultyFileSystem::ClearReadOnly(const fs::path& entry) {
    if (auto failure = Count("ClearReadOnly " + entry.string())) return *failure;
    return system_.ClearReadOnly(entry);
}

platform::Listing FaultyFileSystem::List(const fs::path& directory) {
    if (auto failure = Count("List " + directory.string())) return {{}, *failure};
    return system_.List(directory);
}

platform::EntryStatus FaultyFileSystem::Status(const fs::path& entry) {
    if (Count("Status " + entry.string())) return {};
    return system_.Status(entry);
}

platform::EntryStatus FaultyFileSystem::StatusFollowingLinks(const fs::path& entry) {
    if (Count("StatusFollowingLinks " + entry.string())) return {};
    return system_.StatusFollowingLinks(entry);
}

platform::FinalPathResult FaultyFileSystem::FinalPath(const fs::path& entry) {
    if (auto failure = Count("FinalPath " + entry.string())) return {{}, *failure};
    return system_.FinalPath(entry);
}

uint32_t FaultyFileSystem::Runner() {
    // A refusal reads as 0, as the result has no room for a message.
    if (Count("Runner")) return 0;
    return system_.Runner();
}

bool FaultyFileSystem::MayGiveAway() {
    if (Count("MayGiveAway")) return false;
    return system_.MayGiveAway();
}

std::string FaultyFileSystem::CannotOpenForWriting(const fs::path& file) {
    if (auto failure = Count("CannotOpenForWriting " + file.string())) return *failure;
    return system_.CannotOpenForWriting(file);
}

std::string FaultyFileSystem::CannotCreateFileIn(const fs::path& directory) {
    if (auto failure = Count("CannotCreateFileIn " + directory.string())) return *failure;
    return system_.CannotCreateFileIn(directory);
}

platform::RunLock FaultyFileSystem::LockForTheRun(const fs::path& file) {
    if (auto failure = Count("LockForTheRun " + file.string())) {
        return {platform::RunLock::Outcome::Unavailable, *failure};
    }
    return system_.LockForTheRun(file);
}

bool FaultyFileSystem::LockHeld(const fs::path& file) {
    if (Count("LockHeld " + file.string())) return false;
    return system_.LockHeld(file);
}

std::string FaultyFileSystem::EnterDirectory(const fs::path& directory) {
    if (auto failure = Count("EnterDirectory " + directory.string())) return *failure;
    return system_.EnterDirectory(directory);
}

// Does not pass through Count, so it works after a kill too. Failures are collected, and one
// change that cannot be undone does not stop the rest.
std::string FaultyFileSystem::PowerCut() {
    std::string failures;
    const auto note = [&](const std::string& what, const std::error_code& error) {
        if (error) failures += (failures.empty() ? "" : "; ") + what + ": " + error.message();
    };
    for (const auto& [handle, file] : open_) system_.Close(handle);
    open_.clear();

    // The data first, wherever the files are now: undoing the entries then
    // moves them as they are.
    for (const auto& [identity, file] : written_) {
        if (!file.dirty) continue;
        std::error_code error;
        fs::resize_file(file.path, file.flushedSize, error);
        note("cannot cut " + file.path.string() + " to " + std::to_string(file.flushedSize) + " bytes", error);
    }

    // Latest first, so that each change is undone from the state it left.
    for (size_t i = changes_.size(); i-- > 0;) {
        const Change& change = changes_[i];
        if (change.unflushed.empty()) continue;
        // Where its entries are now: the later changes undone already, but
        // not those that lasted.
        fs::path path = change.path;
        fs::path from = change.from;
        // For a file created as d/f, where d then became e and that move was flushed, `path`
        // becomes e/f, and that is what is removed.
        for (size_t later = i + 1; later < changes_.size(); ++later) {
            const Change& lasting = changes_[later];
            if (lasting.kind != Change::Kind::Moved || !lasting.unflushed.empty()) continue;
            path = Moved(path, lasting.from, lasting.path);
            if (!from.empty()) from = Moved(from, lasting.from, lasting.path);
        }
        std::error_code error;
        switch (change.kind) {
        case Change::Kind::Created:
            // Takes a directory with all it holds, flushed or not, since its own entry did not
            // last. A path already gone is no error.
            fs::remove_all(path, error);
            note("cannot take back " + path.string(), error);
            break;
        case Change::Kind::Moved:
        case Change::Kind::Removed:
            // The moved entry must leave `path` first: bringing the kept one back before that
            // would replace it.
            if (change.kind == Change::Kind::Moved) {
                fs::rename(path, from, error);
                note("cannot move " + path.string() + " back to " + from.string(), error);
                error.clear();
            }
            if (change.kept) {
                fs::rename(*change.kept, path, error);
                note("cannot bring back " + path.string(), error);
            } else if (change.keptDirectory) {
                fs::create_directory(path, error);
                note("cannot bring back the directory " + path.string(), error);
            }
            break;
        }
    }
    // With both records empty a second cut finds nothing to do. killed_ stays set, so a killed
    // object goes on refusing calls.
    changes_.clear();
    written_.clear();
    std::error_code ignored;
    fs::remove_all(stash_, ignored);
    return failures;
}

}  // namespace testing_db
