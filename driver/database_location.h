// Where each database's bytes live. A database that is a link is followed
// only when the link and its final target belong to the user running the
// tool or to the owner of the working directory; its journals then lie
// beside the target, where the engine keeps them.
#pragma once

#include <filesystem>
#include <string>

#include "driver/database_files.h"
#include "platform/file_system.h"

namespace upgrade {

struct DatabaseLocation {
    std::string name;            // as the client names it: "vemradb.dat"
    std::filesystem::path file;  // the name itself, or the followed link's final target
    bool link = false;
    platform::EntryStatus status;  // of `file`; Missing when there is none
    std::string refusal;           // set when the file may not be used, naming it
};

DatabaseLocation LocateDatabase(platform::FileSystem& files, const std::string& name);

// "a link to TARGET" for a database that is a link a run follows, so that the
// run log and --status say which file is upgraded; empty otherwise.
std::string LinkNote(const DatabaseLocation& location);

// The path of the journal of `location` with `ending`, beside its file.
std::filesystem::path JournalOf(const DatabaseLocation& location, const char* ending);

}  // namespace upgrade
