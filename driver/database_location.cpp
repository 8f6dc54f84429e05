#include "driver/database_location.h"

#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {

DatabaseLocation LocateDatabase(platform::FileSystem& files, const std::string& name) {
    using Kind = platform::EntryStatus::Kind;
    DatabaseLocation location{name, name, false, files.Status(name), {}};
    if (location.status.kind == Kind::Missing || location.status.kind == Kind::Regular) return location;
    if (location.status.kind != Kind::Link) {
        location.refusal = name + " is not a regular file";
        return location;
    }
    location.link = true;
    // Another user's link, or a link to another user's file, could make the
    // tool read or write where that user chose.
    const bool linkTrusted = OwnedByRunnerOrDirectoryOwner(files, location.status);
    const platform::FinalPathResult target = files.FinalPath(name);
    if (!target.failure.empty()) {
        location.refusal = name + " is a link that cannot be followed: " + target.failure;
        return location;
    }
    location.file = target.path;
    location.status = files.Status(target.path);
    if (location.status.kind != Kind::Regular) {
        location.refusal = name + " is a link to " + platform::NarrowName(target.path) + ", which is not a regular file";
    } else if (!linkTrusted || !OwnedByRunnerOrDirectoryOwner(files, location.status)) {
        location.refusal = name + " is a link to " + platform::NarrowName(target.path) +
                           ", and the link or its target belongs to another user than the one running dbupgrade "
                           "or the owner of this folder";
    }
    return location;
}

std::string LinkNote(const DatabaseLocation& location) {
    if (!location.link || !location.refusal.empty()) return {};
    return "a link to " + platform::NarrowName(location.file);
}

std::filesystem::path JournalOf(const DatabaseLocation& location, const char* ending) {
    std::filesystem::path journal = location.file;
    journal += ending;
    return journal;
}

}  // namespace upgrade
