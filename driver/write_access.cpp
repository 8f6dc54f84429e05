#include "driver/write_access.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "driver/upgrade_run.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// Where the engine creates the journal of `file`: beside the file a link, or
// a chain of links, finally names, as it follows them to open the file.
std::string JournalDirectory(const char* file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return platform::WorkingDirectory();
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (error) return platform::WorkingDirectory();
    return target.parent_path().string();
}

}  // namespace

std::string WriteAccessRefusal() {
    std::vector<std::string> directories;
    for (const char* file : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
        const std::string reason = platform::CannotOpenForWriting(file);
        if (!reason.empty()) return std::string("Cannot write the database file ") + file + ": " + reason;
        const std::string directory = JournalDirectory(file);
        if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
            directories.push_back(directory);
        }
    }
    for (const std::string& directory : directories) {
        const std::string reason = platform::CannotCreateFileIn(directory);
        if (!reason.empty()) return "Cannot create the database journal in " + directory + ": " + reason;
    }
    return {};
}

}  // namespace upgrade
