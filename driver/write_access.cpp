#include "driver/write_access.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "console/messages.h"
#include "driver/database_location.h"
#include "driver/database_files.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// Where the engine creates the journal of a database file, and how a
// message names that directory.
struct JournalDirectory {
    std::filesystem::path probed;
    std::string shown;
};

// Beside the file that a link, or a chain of links, finally names, as the
// engine follows them to open the file; else the working directory, probed
// by a name relative to it, which holds in any code page, and shown as the
// system gives it.
JournalDirectory JournalDirectoryOf(platform::FileSystem& files, const char* file) {
    const std::filesystem::path name = platform::SystemPath(file);
    if (files.Status(name).kind == platform::EntryStatus::Kind::Link) {
        const platform::FinalPathResult target = files.FinalPath(name);
        if (target.failure.empty()) return {target.path.parent_path(), platform::NarrowName(target.path.parent_path())};
    }
    return {".", platform::WorkingDirectory()};
}

}  // namespace

std::string WriteAccessRefusal() {
    platform::FileSystem& files = platform::SystemFileSystem();
    std::vector<JournalDirectory> directories;
    for (const char* file : kDatabaseFiles) {
        // Before the library would open, or create, whatever a link names.
        const DatabaseLocation location = LocateDatabase(files, file);
        if (location.link && !location.refusal.empty()) {
            return Text(Message::kLinkedDatabaseRefused, {location.refusal});
        }
        const platform::EntryStatus::Kind kind = files.StatusFollowingLinks(platform::SystemPath(file)).kind;
        if (kind == platform::EntryStatus::Kind::Missing || kind == platform::EntryStatus::Kind::Directory) continue;
        const std::string reason = files.CannotOpenForWriting(platform::SystemPath(file));
        if (!reason.empty()) return Text(Message::kCannotWriteDatabaseFile, {file, reason});
        JournalDirectory directory = JournalDirectoryOf(files, file);
        const bool seen = std::any_of(directories.begin(), directories.end(),
                                      [&](const JournalDirectory& known) { return known.probed == directory.probed; });
        if (!seen) directories.push_back(std::move(directory));
    }
    for (const JournalDirectory& directory : directories) {
        const std::string reason = files.CannotCreateFileIn(directory.probed);
        if (!reason.empty()) return Text(Message::kCannotCreateJournal, {directory.shown, reason});
    }
    return {};
}

}  // namespace upgrade
