/*
 * Asks the platform layer about the database files in order and then about the working directory,
 * stopping at the first refusal, so one call reports one cause.
 */
#include "driver/write_access.h"

#include <filesystem>

#include "driver/upgrade_run.h"
#include "platform/platform.h"

namespace upgrade {

std::string WriteAccessRefusal() {
    bool anyFile = false;
    for (const char* file : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        std::error_code error;
        // With the error_code overload a status that cannot be read does not throw; it counts as
        // not existing, and the file is skipped.
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
        anyFile = true;
        const std::string reason = platform::CannotOpenForWriting(file);
        if (!reason.empty()) return std::string("Cannot write the database file ") + file + ": " + reason;
    }
    if (!anyFile) return {};
    const std::string directory = platform::WorkingDirectory();
    const std::string reason = platform::CannotCreateFileIn(directory);
    if (reason.empty()) return {};
    return "Cannot create the database journal in " + directory + ": " + reason;
}

}  // namespace upgrade
