#include "driver/run_checks.h"

#include "driver/mebibytes.h"
#include "driver/database_files.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// `file` as the system names it: the tool's own directory may hold
// characters beyond ASCII.
bool Exists(const std::string& file) {
    return platform::SystemFileSystem().StatusFollowingLinks(platform::SystemPath(file)).kind !=
           platform::EntryStatus::Kind::Missing;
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
    for (const char* file : kDatabaseFiles) {
        if (Exists(file) && platform::OpenInAnotherProcess(file)) {
            return std::string(file) + " is open in another program; close the client and run dbupgrade again.";
        }
    }
    return {};
}

std::string RoomRefusal(DiskRoom& room, uint64_t backupBytes, uint64_t stepBytes) {
    const std::optional<DiskFigures> figures = room.Measure();
    if (!figures) return {};
    const uint64_t needed = backupBytes + stepBytes;
    if (figures->available >= needed) return {};
    // The parts add up to the whole as shown.
    const uint64_t whole = MebibyteTenths(needed, Rounding::Up);
    const uint64_t backup = MebibyteTenths(backupBytes, Rounding::Up);
    return "Too little room on the volume of " + platform::WorkingDirectory() + ": the run needs about " +
           MebibyteTenthsText(whole) + " at its peak (the backup " + MebibyteTenthsText(backup) + ", the steps " +
           MebibyteTenthsText(whole - backup) + "), " + Mebibytes(figures->available, Rounding::Down) +
           " are free; free space there and run dbupgrade again.";
}

std::vector<std::string> RunCheckFindings() {
    std::vector<std::string> findings;
    for (std::string finding : {MissingMainDatabaseRefusal(), HeldDatabaseRefusal()}) {
        if (!finding.empty()) findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace upgrade
