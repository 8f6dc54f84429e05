#include "driver/restore_moves.h"

#include <algorithm>

#include "console/messages.h"
#include "driver/restore_record.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade::restoring {
namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

// The mode of a database restored where there was none, as the engine
// creates one.
constexpr uint32_t kNewDatabaseMode = 0644;

// The owner, group and mode a restored file takes: those of the database it
// replaces, which the engine gives its journals too; the folder's owner and
// kNewDatabaseMode where there was none.
struct Ownership {
    uint32_t owner;
    uint32_t group;
    uint32_t mode;
};

Ownership OwnershipFor(platform::FileSystem& files, const platform::EntryStatus& replaced) {
    if (replaced.kind == Kind::Regular) return {replaced.owner, replaced.group, replaced.mode & 0777};
    const platform::EntryStatus folder = files.Status(".");
    return {folder.owner, folder.group, kNewDatabaseMode};
}

// Gives the staged file its ownership, then moves it over `destination` in
// one step.
std::string MoveIn(platform::FileSystem& files, const fs::path& staging, const fs::path& destination,
                   const Ownership& ownership) {
    const platform::Opened opened = files.OpenToRead(staging);
    if (!opened.failure.empty()) return Text(Message::kStoredCannotRead, {Narrow(staging), opened.failure});
    OpenFile staged(files, opened.handle);
    Ownership given = ownership;
    // A user who may not give files away keeps them, with the mode alone
    // taken over.
    if (!files.MayGiveAway()) {
        const platform::EntryStatus own = files.StatusOf(staged.handle());
        given.owner = own.owner;
        given.group = own.group;
    }
    std::string failure = files.SetOwnerAndMode(staged.handle(), given.owner, given.group, given.mode);
    if (failure.empty()) failure = files.Flush(staged.handle());
    const std::string closed = staged.Close();
    if (failure.empty()) failure = closed;
    if (!failure.empty()) {
        return Text(Message::kRestoreCannotGiveOwnerAndMode, {Narrow(staging), Narrow(destination), failure});
    }
    // Replace keeps the replaced file's security on Windows.
    failure = files.Status(destination).kind == Kind::Missing ? files.Rename(staging, destination)
                                                              : files.Replace(staging, destination);
    return failure.empty() ? failure
                           : Text(Message::kRestoreCannotMove, {Narrow(staging), Narrow(destination), failure});
}

// The moves of one database, each made to last before the next: its
// journals out, then the staged database in, then the set's journals, so
// that the database never stands beside a journal of another. Picks up
// where a restore cut off left it: a staged database that is gone was moved
// in after the journals went, and the set's journals that are gone followed.
std::string MoveDatabase(platform::FileSystem& files, const RestoreRecord::Database& database) {
    const fs::path target = platform::SystemPath(database.target);
    const fs::path directory = DirectoryOf(target);
    const auto flush = [&] {
        const std::string failure = files.FlushDirectory(directory);
        return failure.empty() ? failure : Text(Message::kStoredCannotWrite, {Narrow(directory), failure});
    };
    const Ownership ownership = OwnershipFor(files, files.Status(target));
    const bool databaseMoved = !database.staged.empty() &&
                               files.Status(platform::SystemPath(database.staged[0].staging)).kind == Kind::Missing;
    if (!databaseMoved) {
        for (const std::string& removed : database.removed) {
            const fs::path path = platform::SystemPath(removed);
            if (files.Status(path).kind == Kind::Missing) continue;
            const std::string failure = files.Remove(path);
            if (!failure.empty()) return Text(Message::kStoredCannotRemove, {removed, failure});
        }
        const std::string failure = flush();
        if (!failure.empty()) return failure;
    }
    for (const RestoreRecord::Staged& staged : database.staged) {
        const fs::path staging = platform::SystemPath(staged.staging);
        if (files.Status(staging).kind == Kind::Missing) continue;
        std::string failure = MoveIn(files, staging, Destination(database, staged), ownership);
        if (failure.empty()) failure = flush();
        if (!failure.empty()) return failure;
    }
    return {};
}

}  // namespace

std::string Narrow(const fs::path& path) { return platform::NarrowName(path); }

fs::path StagingOf(fs::path file) {
    file += kStagingEnding;
    return file;
}

fs::path DirectoryOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

fs::path TemporaryRecord() { return platform::SystemPath(std::string(kRestoreRecordName) + kPartialEnding); }

fs::path Destination(const RestoreRecord::Database& database, const RestoreRecord::Staged& staged) {
    return platform::SystemPath(database.target + staged.name.substr(database.name.size()));
}

std::vector<const SetRecord::File*> FilesOf(const SetRecord& record, const std::string& database) {
    std::vector<const SetRecord::File*> held;
    for (const char* ending : kSetEndings) {
        const auto file = std::find_if(record.files.begin(), record.files.end(),
                                       [&](const SetRecord::File& file) { return file.name == database + ending; });
        if (file != record.files.end()) held.push_back(&*file);
    }
    return held;
}

bool LeftByARestore(platform::FileSystem& files, const platform::EntryStatus& status,
                    const platform::EntryStatus& database) {
    return status.kind == Kind::Regular && (OwnedByRunnerOrDirectoryOwner(files, status) ||
                                            (database.kind == Kind::Regular && status.owner == database.owner));
}

std::string RemoveAll(platform::FileSystem& files, const std::vector<fs::path>& paths) {
    std::string failures;
    for (const fs::path& path : paths) {
        if (files.Status(path).kind == Kind::Missing) continue;
        const std::string failure = files.Remove(path);
        if (failure.empty()) continue;
        if (!failures.empty()) failures += Text(Message::kRestoreFailureSeparator);
        failures += Text(Message::kStoredFileAndReason, {Narrow(path), failure});
    }
    for (const fs::path& path : paths) files.FlushDirectory(DirectoryOf(path));
    return failures;
}

std::string RestoredFiles(const RestoreRecord& record) {
    std::string list;
    const auto add = [&](const std::string& item) {
        if (!list.empty()) list += Text(Message::kRestoreListSeparator);
        list += item;
    };
    for (const RestoreRecord::Database& database : record.databases) {
        if (database.staged.empty()) add(Text(Message::kRestoredNoneInTheBackup, {database.name}));
        for (const RestoreRecord::Staged& staged : database.staged) {
            add(Text(Message::kRestoredFileOfBytes, {staged.name, std::to_string(staged.size)}));
        }
    }
    return list;
}

std::string Finish(platform::FileSystem& files, const RestoreRecord& record) {
    for (const RestoreRecord::Database& database : record.databases) {
        const std::string failure = MoveDatabase(files, database);
        if (!failure.empty()) return failure;
    }
    std::string failure = files.Remove(kRestoreRecordName);
    if (failure.empty()) failure = files.FlushDirectory(".");
    return failure.empty() ? failure : Text(Message::kStoredCannotRemove, {kRestoreRecordName, failure});
}

}  // namespace upgrade::restoring
