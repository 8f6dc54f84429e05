/*
 * Settles which file a database name stands for and whether it may be used. LocateDatabase looks
 * at the name itself first and follows it only when it is a link. A problem is written to
 * `refusal`, so callers must test that before they use `file`.
 */
#include "driver/database_location.h"

#include "console/messages.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {

DatabaseLocation LocateDatabase(platform::FileSystem& files, const std::string& name) {
    using Kind = platform::EntryStatus::Kind;
    DatabaseLocation location{name, name, false, files.Status(name), {}};
    // A missing database is no refusal: the caller finds Missing in `status` and decides.
    if (location.status.kind == Kind::Missing || location.status.kind == Kind::Regular) return location;
    if (location.status.kind != Kind::Link) {
        location.refusal = Text(Message::kDatabaseNotARegularFile, {name});
        return location;
    }
    location.link = true;
    // Another user's link, or a link to another user's file, could make the
    // tool read or write where that user chose.
    const bool linkTrusted = OwnedByRunnerOrDirectoryOwner(files, location.status);
    const platform::FinalPathResult target = files.FinalPath(name);
    if (!target.failure.empty()) {
        location.refusal = Text(Message::kDatabaseLinkNotFollowed, {name, target.failure});
        return location;
    }
    location.file = target.path;
    // From here on `status` describes the target, so the link's own owner had to be judged above,
    // while `status` still held the link.
    location.status = files.Status(target.path);
    const std::string targetName = platform::NarrowName(target.path);
    if (location.status.kind != Kind::Regular) {
        location.refusal = Text(Message::kDatabaseLinkToNonRegular, {name, targetName});
    } else if (!linkTrusted || !OwnedByRunnerOrDirectoryOwner(files, location.status)) {
        location.refusal = Text(Message::kDatabaseLinkOfAnotherUser, {name, targetName});
    }
    return location;
}

std::string LinkNote(const DatabaseLocation& location) {
    if (!location.link || !location.refusal.empty()) return {};
    return Text(Message::kDatabaseLinkNote, {platform::NarrowName(location.file)});
}

std::filesystem::path JournalOf(const DatabaseLocation& location, const char* ending) {
    std::filesystem::path journal = location.file;
    // Appends to the full name and keeps the extension: "vemradb.dat" with "-wal" gives
    // "vemradb.dat-wal".
    journal += ending;
    return journal;
}

}  // namespace upgrade
