#include "driver/run_checks.h"

#include <cstdio>
#include <filesystem>

#include "driver/database_room.h"
#include "driver/upgrade_run.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

bool Exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Tenths of a MiB, rounded up for what is needed and down for what is free,
// so that the line never shows the two equal when the run is refused.
std::string Mebibytes(uint64_t bytes, bool roundUp) {
    constexpr uint64_t kMebibyte = uint64_t{1} << 20;
    const uint64_t tenths = (bytes * 10 + (roundUp ? kMebibyte - 1 : 0)) / kMebibyte;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%llu MiB", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

}  // namespace

std::string MissingMainDatabaseRefusal() {
    if (Exists(kMainDatabaseFile)) return {};
    std::string line = std::string("There is no ") + kMainDatabaseFile + " in the working directory " +
                       platform::WorkingDirectory();
    std::string toolDirectory = platform::ExecutableDirectory();
    if (!toolDirectory.empty() && Exists(toolDirectory + kMainDatabaseFile)) {
        toolDirectory.pop_back();
        return line + "; the tool's own directory " + toolDirectory + " holds one: run dbupgrade there (" +
               platform::ChangeDirectoryCommand(toolDirectory) + ").";
    }
    return line + ": run dbupgrade in the client's directory.";
}

std::string HeldDatabaseRefusal() {
    for (const char* file : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        if (Exists(file) && platform::OpenInAnotherProcess(file)) {
            return std::string(file) + " is open in another program; close the client and run dbupgrade again.";
        }
    }
    return {};
}

std::string RoomRefusal(DiskRoom& room, uint64_t backupBytes) {
    const std::optional<DiskFigures> figures = room.Measure();
    if (!figures) return {};
    const uint64_t needed = backupBytes + figures->largerDatabase + kRoomMargin;
    if (figures->available >= needed) return {};
    return "Too little room on the volume of " + platform::WorkingDirectory() + ": the run needs " +
           Mebibytes(needed, true) + " (the backup " + Mebibytes(backupBytes, true) +
           ", the larger database file and " + Mebibytes(kRoomMargin, true) + "), " +
           Mebibytes(figures->available, false) + " are free; free space there and run dbupgrade again.";
}

uint64_t DatabaseFilesSize() {
    uint64_t total = 0;
    for (const char* database : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        for (const char* ending : {"", "-wal", "-journal"}) {
            std::error_code missing;
            const uintmax_t size = std::filesystem::file_size(std::string(database) + ending, missing);
            if (!missing) total += size;
        }
    }
    return total;
}

std::vector<std::string> RunCheckFindings() {
    DatabaseVolumeRoom room;
    std::vector<std::string> findings;
    for (std::string finding :
         {MissingMainDatabaseRefusal(), HeldDatabaseRefusal(), RoomRefusal(room, DatabaseFilesSize())}) {
        if (!finding.empty()) findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace upgrade
