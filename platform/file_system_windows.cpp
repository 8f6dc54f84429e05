#include <windows.h>
// The seam's own CreateDirectory, not the system's macro for CreateDirectoryW.
#undef CreateDirectory

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>

#include "console/messages.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/system_message_windows.h"

namespace platform {
namespace {

std::string Failure(DWORD code, const std::filesystem::path& name) { return SystemMessage(code, NarrowName(name)); }

std::string LastFailure(const std::filesystem::path& name) { return Failure(GetLastError(), name); }

// FILETIME counts 100 ns from 1601-01-01.
int64_t UnixNanoseconds(const FILETIME& time) {
    constexpr int64_t kFrom1601To1970 = 116444736000000000;
    const int64_t ticks = static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    return (ticks - kFrom1601To1970) * 100;
}

EntryStatus::Kind KindOf(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryStatus::Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryStatus::Kind::Directory;
    return EntryStatus::Kind::Regular;
}

EntryStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& information, DWORD type) {
    EntryStatus entry;
    entry.kind = type == FILE_TYPE_DISK ? KindOf(information.dwFileAttributes) : EntryStatus::Kind::Other;
    entry.size = uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    entry.modifiedNanoseconds = UnixNanoseconds(information.ftLastWriteTime);
    entry.device = information.dwVolumeSerialNumber;
    entry.file = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    entry.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return entry;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// An entry opened for its attributes alone, a reparse point itself and a
// directory as well as a file; sharing everything, so that no other
// program's handle stands in the way.
HANDLE OpenEntry(const std::filesystem::path& entry, DWORD flags) {
    return CreateFileW(entry.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

std::string ReadOnlyReason(const std::filesystem::path& file) {
    return upgrade::Text(upgrade::Message::kMarkedReadOnly, {NarrowName(file)});
}

std::string ItIsALink() { return upgrade::Text(upgrade::Message::kItIsALink); }

std::string ItIsNotARegularFile() { return upgrade::Text(upgrade::Message::kItIsNotARegularFile); }

bool MarkedReadOnly(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::wstring Lowered(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return text;
}

// Whether `entry` lies below a Program Files folder. A 32-bit program
// under WOW64 finds the 32-bit folder in %ProgramFiles% and the 64-bit one
// in %ProgramW6432%; %ProgramFiles(x86)% names the 32-bit one to both.
bool UnderProgramFiles(const std::filesystem::path& entry) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(entry.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring path = Lowered(std::wstring(full, length));
    for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        wchar_t folder[MAX_PATH];
        const DWORD size = GetEnvironmentVariableW(variable, folder, MAX_PATH);
        if (size == 0 || size >= MAX_PATH) continue;
        std::wstring prefix = Lowered(std::wstring(folder, size));
        if (prefix.back() != L'\\') prefix += L'\\';
        if (path.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// The reason a write-access probe gives: the read-only attribute told apart
// from missing rights, which below Program Files only an administrator has.
std::string WriteAccessReason(DWORD code, const std::filesystem::path& file) {
    if (code == ERROR_ACCESS_DENIED && MarkedReadOnly(file)) {
        return upgrade::Text(upgrade::Message::kMarkedReadOnlySentence, {NarrowName(file)});
    }
    const std::string reason = SystemMessage(code, NarrowName(file));
    if (code != ERROR_ACCESS_DENIED) return reason;
    return upgrade::Text(UnderProgramFiles(file) ? upgrade::Message::kWriteDeniedUnderProgramFiles
                                                 : upgrade::Message::kWriteDeniedGiveRights,
                         {reason});
}

std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && MarkedReadOnly(to)) return ReadOnlyReason(to);
    return Failure(code, to);
}

// The open files, by the numbers the seam hands out. The tool's file
// operations run on one thread.
class WindowsFileSystem final : public FileSystem {
public:
    Opened CreateNew(const std::filesystem::path& file, uint32_t /*mode*/) override {
        // No security descriptor: the folder's is inherited.
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return {-1, LastFailure(file)};
        return {Keep(handle, /*writable=*/true), {}};
    }

    Opened OpenToRead(const std::filesystem::path& file) override {
        return OpenRegular(file, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN, /*writable=*/false);
    }

    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    Opened OpenToAppend(const std::filesystem::path& file) override {
        return OpenRegular(file, FILE_APPEND_DATA | SYNCHRONIZE, 0, /*writable=*/true);
    }

    EntryStatus StatusOf(int handle) override {
        const HANDLE system = Find(handle);
        BY_HANDLE_FILE_INFORMATION information{};
        if (system == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(system, &information)) return {};
        return StatusFrom(information, GetFileType(system));
    }

    ReadBytes ReadAt(int handle, uint64_t offset, char* buffer, size_t size) override {
        const HANDLE system = Find(handle);
        if (system == INVALID_HANDLE_VALUE) return {0, SystemMessage(ERROR_INVALID_HANDLE, {})};
        // A synchronous handle read at an offset moves its position: put back.
        LARGE_INTEGER position{};
        if (!SetFilePointerEx(system, {}, &position, FILE_CURRENT)) return {0, SystemMessage(GetLastError(), {})};
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min<size_t>(size, kLargestCall));
        const bool read = ReadFile(system, buffer, asked, &count, &at) != 0;
        const DWORD code = GetLastError();
        SetFilePointerEx(system, position, nullptr, FILE_BEGIN);
        if (!read && code != ERROR_HANDLE_EOF) return {0, SystemMessage(code, {})};
        return {read ? count : 0, {}};
    }

    ReadBytes Read(int handle, char* buffer, size_t size) override {
        const HANDLE system = Find(handle);
        if (system == INVALID_HANDLE_VALUE) return {0, SystemMessage(ERROR_INVALID_HANDLE, {})};
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min<size_t>(size, kLargestCall));
        if (!ReadFile(system, buffer, asked, &count, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF) return {0, {}};
            return {0, SystemMessage(code, {})};
        }
        return {count, {}};
    }

    std::string Write(int handle, const char* bytes, size_t size) override {
        const HANDLE system = Find(handle);
        if (system == INVALID_HANDLE_VALUE) return SystemMessage(ERROR_INVALID_HANDLE, {});
        while (size > 0) {
            DWORD written = 0;
            if (!WriteFile(system, bytes, static_cast<DWORD>(std::min<size_t>(size, kLargestCall)), &written,
                           nullptr)) {
                return SystemMessage(GetLastError(), {});
            }
            bytes += written;
            size -= written;
        }
        return {};
    }

    std::string Flush(int handle) override {
        const HANDLE system = Find(handle);
        if (system == INVALID_HANDLE_VALUE) return SystemMessage(ERROR_INVALID_HANDLE, {});
        // FlushFileBuffers refuses a handle without write access; nothing
        // can have changed through one, SetOwnerAndMode doing nothing here.
        if (!handles_.at(handle).writable) return {};
        return FlushFileBuffers(system) ? std::string() : SystemMessage(GetLastError(), {});
    }

    // A file's security comes from its folder, or goes with it through
    // Replace.
    std::string SetOwnerAndMode(int /*handle*/, uint32_t /*owner*/, uint32_t /*group*/, uint32_t /*mode*/) override {
        return {};
    }

    std::string Close(int handle) override {
        const auto open = handles_.find(handle);
        if (open == handles_.end()) return SystemMessage(ERROR_INVALID_HANDLE, {});
        const HANDLE system = open->second.system;
        handles_.erase(open);
        return CloseHandle(system) ? std::string() : SystemMessage(GetLastError(), {});
    }

    std::string CreateDirectory(const std::filesystem::path& directory, uint32_t /*mode*/) override {
        // No security descriptor: the parent's is inherited.
        return CreateDirectoryW(directory.c_str(), nullptr) ? std::string() : LastFailure(directory);
    }

    std::string GiveTo(const std::filesystem::path& /*entry*/, uint32_t /*owner*/, uint32_t /*group*/) override {
        return {};
    }

    // NTFS keeps its directory entries in its own journal: there is nothing
    // to flush.
    std::string FlushDirectory(const std::filesystem::path& /*directory*/) override { return {}; }

    std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return MoveOver(from, to);
    }

    std::string Replace(const std::filesystem::path& replacement, const std::filesystem::path& replaced) override {
        // What ReplaceFileW makes of a reparse point in the replaced file's
        // place is not to be relied on: a planted link is refused.
        const DWORD attributes = GetFileAttributesW(replaced.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return ItIsALink();
        }
        // The replaced file's marks go to the replacement first, as Wine's
        // ReplaceFileW keeps none of them; a read-only replaced file is
        // refused by the move.
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
            // Where this fails, Windows's own copy of the marks still holds.
            SetFileAttributesW(replacement.c_str(),
                               (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL);
        }
        // Wine's ReplaceFileW moves the replaced file aside to a temporary
        // name in its path's folder part, and fails with "Directory name
        // invalid" for a bare name, which has none.
        std::error_code unknown;
        std::filesystem::path fullReplaced = std::filesystem::absolute(replaced, unknown);
        if (unknown) fullReplaced = replaced;
        if (ReplaceFileW(fullReplaced.c_str(), replacement.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
            return {};
        }
        const DWORD code = GetLastError();
        switch (code) {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            // The replaced file is gone, the replacement still under its
            // own name: the move ReplaceFileW did not make.
            return MoveOver(replacement, replaced);
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
            // Both kept their names.
            if (MarkedReadOnly(replaced)) return ReadOnlyReason(replaced);
            return Failure(code, replaced);
        default:
            break;
        }
        if (IsMissing(code) && GetFileAttributesW(replaced.c_str()) == INVALID_FILE_ATTRIBUTES &&
            IsMissing(GetLastError())) {
            // Nothing to replace: a plain move puts the replacement there.
            return MoveOver(replacement, replaced);
        }
        if (MarkedReadOnly(replaced)) return ReadOnlyReason(replaced);
        return Failure(code, replaced);
    }

    std::string Remove(const std::filesystem::path& entry) override {
        // Neither call follows a reparse point: a link to a directory is a
        // directory entry that RemoveDirectoryW takes away, its target left.
        const DWORD attributes = GetFileAttributesW(entry.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure(entry);
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(entry.c_str()) != 0
                                                                      : DeleteFileW(entry.c_str()) != 0;
        if (removed) return {};
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY)) return ReadOnlyReason(entry);
        return Failure(code, entry);
    }

    std::string ClearReadOnly(const std::filesystem::path& entry) override {
        const DWORD attributes = GetFileAttributesW(entry.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure(entry);
        if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return {};
        if (SetFileAttributesW(entry.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) return {};
        return LastFailure(entry);
    }

    Listing List(const std::filesystem::path& directory) override {
        Listing listing;
        // The search would go through a reparse point in the directory's
        // place.
        const DWORD attributes = GetFileAttributesW(directory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            listing.failure = LastFailure(directory);
            return listing;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            listing.failure = ItIsALink();
            return listing;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            listing.failure = Failure(ERROR_DIRECTORY, directory);
            return listing;
        }
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((directory / L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // A volume's empty root has not even "." and "..".
            if (GetLastError() != ERROR_FILE_NOT_FOUND) listing.failure = LastFailure(directory);
            return listing;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            listing.entries.push_back({NarrowName(name), KindOf(found.dwFileAttributes),
                                       (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
        } while (FindNextFileW(search, &found));
        const DWORD code = GetLastError();
        FindClose(search);
        if (code != ERROR_NO_MORE_FILES) listing.failure = Failure(code, directory);
        return listing;
    }

    EntryStatus Status(const std::filesystem::path& entry) override {
        return EntryStatusOpenedWith(entry, FILE_FLAG_OPEN_REPARSE_POINT);
    }

    FinalPathResult FinalPath(const std::filesystem::path& entry) override {
        const HANDLE handle = OpenEntry(entry, 0);
        if (handle == INVALID_HANDLE_VALUE) return {{}, LastFailure(entry)};
        std::wstring target(MAX_PATH, L'\0');
        DWORD length = 0;
        for (;;) {
            length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            // Too small a buffer gives the size needed, with its null.
            if (length < target.size()) break;
            target.resize(length);
        }
        const DWORD code = GetLastError();
        CloseHandle(handle);
        if (length == 0) return {{}, Failure(code, entry)};
        target.resize(length);
        // The system gives "\\?\C:\..." or "\\?\UNC\server\...".
        if (target.starts_with(L"\\\\?\\UNC\\")) {
            target = L"\\\\" + target.substr(8);
        } else if (target.starts_with(L"\\\\?\\")) {
            target = target.substr(4);
        }
        return {std::filesystem::path(target), {}};
    }

    EntryStatus StatusFollowingLinks(const std::filesystem::path& entry) override {
        return EntryStatusOpenedWith(entry, 0);
    }

    uint32_t Runner() override { return 0; }

    bool MayGiveAway() override { return false; }

    std::string CannotOpenForWriting(const std::filesystem::path& file) override {
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A program that shares the file with nobody says nothing of the
            // rights; the check for another program names it.
            return code == ERROR_SHARING_VIOLATION ? std::string() : WriteAccessReason(code, file);
        }
        CloseHandle(handle);
        return {};
    }

    std::string CannotCreateFileIn(const std::filesystem::path& directory) override {
        const std::filesystem::path probe =
            directory / ("dbupgrade-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp");
        // Removed when closed, and so also when the run is killed in between.
        const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return WriteAccessReason(GetLastError(), probe);
        CloseHandle(handle);
        return {};
    }

    RunLock LockForTheRun(const std::filesystem::path& file) override {
        // No sharing: while the handle is open no other process opens the
        // file. The handle is never closed; the system closes it when the
        // process exits, killed or not, and then removes the file. A reparse
        // point is opened itself, never what it names.
        const HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_SHARING_VIOLATION) return {RunLock::Outcome::Held, {}};
            return {RunLock::Outcome::Unavailable, Failure(code, file)};
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(handle, &information) != 0;
        if (known && GetFileType(handle) == FILE_TYPE_DISK &&
            (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
            return {RunLock::Outcome::Taken, {}};
        }
        // What was planted stays where it is for its owner to see.
        FILE_DISPOSITION_INFO keep{};
        keep.DeleteFile = FALSE;
        SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep);
        CloseHandle(handle);
        const bool link = known && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        return {RunLock::Outcome::Refused, link ? ItIsALink() : ItIsNotARegularFile()};
    }

    bool LockHeld(const std::filesystem::path& file) override {
        // Read access, as an open without it is not checked against the
        // run's sharing; full sharing, so that two reports at once do not
        // collide.
        const HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
        CloseHandle(handle);
        return false;
    }

    std::string EnterDirectory(const std::filesystem::path& directory) override {
        return SetCurrentDirectoryW(directory.c_str()) ? std::string() : LastFailure(directory);
    }

private:
    // The status of `entry` opened with `flags`: FILE_FLAG_OPEN_REPARSE_POINT
    // for the entry itself, none for what its links finally name.
    static EntryStatus EntryStatusOpenedWith(const std::filesystem::path& entry, DWORD flags) {
        const HANDLE handle = OpenEntry(entry, flags);
        if (handle != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION information{};
            const bool known = GetFileInformationByHandle(handle, &information) != 0;
            const DWORD type = GetFileType(handle);
            CloseHandle(handle);
            if (known) return StatusFrom(information, type);
        } else if (IsMissing(GetLastError())) {
            return {};
        }
        // An entry that cannot be opened even for its attributes (a file in
        // use by the system): what its directory entry tells, without its
        // identity.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(entry.c_str(), GetFileExInfoStandard, &data)) return {};
        EntryStatus status;
        status.kind = KindOf(data.dwFileAttributes);
        status.size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
        status.modifiedNanoseconds = UnixNanoseconds(data.ftLastWriteTime);
        status.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        return status;
    }

    // ReadFile and WriteFile take a DWORD count.
    static constexpr size_t kLargestCall = size_t{1} << 30;

    struct Handle {
        HANDLE system;
        bool writable;
    };

    // The reparse point itself is opened, never what it names; sharing
    // writes too, as the client may hold its database open. What is not a
    // file on disk is refused once open.
    Opened OpenRegular(const std::filesystem::path& file, DWORD access, DWORD flags, bool writable) {
        const HANDLE handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A directory is refused by the open itself, as access denied.
            const DWORD attributes = GetFileAttributesW(file.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return {-1, ItIsNotARegularFile()};
            }
            return {-1, Failure(code, file)};
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(handle, &information) != 0;
        const DWORD type = GetFileType(handle);
        if (!known || type != FILE_TYPE_DISK ||
            (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            const bool link = known && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            CloseHandle(handle);
            return {-1, link ? ItIsALink() : ItIsNotARegularFile()};
        }
        return {Keep(handle, writable), {}};
    }

    int Keep(HANDLE handle, bool writable) {
        const int number = next_++;
        handles_[number] = {handle, writable};
        return number;
    }

    HANDLE Find(int handle) const {
        const auto open = handles_.find(handle);
        return open == handles_.end() ? INVALID_HANDLE_VALUE : open->second.system;
    }

    std::map<int, Handle> handles_;
    int next_ = 1;
};

}  // namespace

FileSystem& SystemFileSystem() {
    static WindowsFileSystem files;
    return files;
}

}  // namespace platform
