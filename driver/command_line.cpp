#include "driver/command_line.h"

#include <cstring>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "driver/backup.h"
#include "driver/database_room.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "driver/restore.h"
#include "driver/room_estimate.h"
#include "driver/run_checks.h"
#include "driver/start_version.h"
#include "driver/status_report.h"
#include "driver/database_files.h"
#include "platform/file_system.h"

namespace upgrade {
namespace {

struct Option {
    const char* spelling;
    Request request;
};

// Spelled exactly so: "-H" or "--HELP" is a usage error, which shows the
// usage all the same.
constexpr Option kOptions[] = {
    {"-h", Request::Help},
    {"--help", Request::Help},
    {"/?", Request::Help},
    {"-?", Request::Help},
    {"/h", Request::Help},
    {"--version", Request::Version},
    {"--status", Request::Status},
    {"--restore", Request::Restore},
};

const Option* FindOption(const char* argument) {
    for (const Option& option : kOptions) {
        if (std::strcmp(argument, option.spelling) == 0) return &option;
    }
    return nullptr;
}

// A usage error naming `argument` as its bytes, between double quotes.
CommandLine UsageError(const char* argument, const char* problem) {
    std::string line = "dbupgrade: \"";
    line += argument;
    line += "\" ";
    line += problem;
    return {Request::UsageError, line, std::nullopt, {}};
}

constexpr char kUsage[] =
    "Usage: dbupgrade [START_VERSION]\n"
    "       dbupgrade --help | --version | --status\n"
    "       dbupgrade --restore [FOLDER]\n"
    "\n"
    "Upgrades the client's databases in the working directory, vemradb.dat to\n"
    "version 201 and VarUruzuvozi.dat to version 44, through the client's\n"
    "library vemradb.dll. The main database's steps run from its stored\n"
    "version; with START_VERSION they run from that version instead, so the\n"
    "steps from it on run again even where they have run before. Before its\n"
    "first write a run backs both files up into dbupgrade-backup/, each copy\n"
    "recorded with its SHA-256 checksum; one backup serves an upgrade that\n"
    "takes several runs.\n"
    "\n"
    "Options:\n"
    "  -h, --help, -?, /?, /h  show this help\n"
    "  --version               show this tool's version and the versions it\n"
    "                          brings the databases to\n"
    "  --status                show each database's version, pending steps and\n"
    "                          warnings, and the backups, sending queries only\n"
    "  --restore [FOLDER]      put back the backup FOLDER of dbupgrade-backup/\n"
    "                          (or a path), or the newest verified one a run\n"
    "                          made; the files as they were go into a\n"
    "                          -before-restore folder. Close the client first;\n"
    "                          a restore cut off is finished by the next\n"
    "                          dbupgrade command\n"
    "\n"
    "Exit status, and what to do next:\n"
    "  0  done (statements that failed are reported and passed over): nothing\n"
    "  1  --status: a database file is missing or cannot be read: run it in\n"
    "     the client's directory, with the client closed\n"
    "  2  the library cannot be loaded or lacks CreateVemraDB: use the program\n"
    "     of the library's bitness, beside the client's vemradb.dll\n"
    "  3  the library gave no connection: keep dbupgrade.log for support\n"
    "  4  usage error: see this usage\n"
    "  5  no write access to a database file or its directory: run as\n"
    "     administrator, or give the rights\n"
    "  6  no vemradb.dat in the working directory: nothing was created; run\n"
    "     dbupgrade in the client's directory\n"
    "  7  a database is open in another program, or another dbupgrade is\n"
    "     running here: nothing was changed; close the client or wait for\n"
    "     the other run, then run again\n"
    "  8  too little room on the volume of the databases: nothing was\n"
    "     changed; free space, then run again\n"
    "  9  the engine found a database damaged, or it holds a version table\n"
    "     this tool cannot read: nothing was changed; keep the file for\n"
    "     support\n"
    "  10 the backup could not be made, a name in the folder was planted, or\n"
    "     --restore found no verified backup or a damaged one: nothing was\n"
    "     changed; free space, move the named file away, or name a backup\n"
    "     (see --status)\n"
    "  11 the database refused to keep a step (full disk, another program):\n"
    "     the step was rolled back; free space or close the client, then\n"
    "     run again to continue with that step\n"
    "  12 the run went through but the upgrade is incomplete (the last lines\n"
    "     say what is missing): keep dbupgrade.log for support\n"
    "\n"
    "Every upgrade run is recorded in dbupgrade.log in the working directory,\n"
    "or in the temporary folder when the working directory cannot be written.\n";

}  // namespace

CommandLine ReadCommandLine(int argumentCount, const char* const* arguments) {
    if (argumentCount == 1) {
        if (const Option* option = FindOption(arguments[0])) return {option->request, {}, std::nullopt, {}};
        if (const std::optional<int32_t> version = ParseStartVersion(arguments[0])) {
            return {Request::Upgrade, {}, version, {}};
        }
        return UsageError(arguments[0], "is neither a start version nor an option");
    }
    if (argumentCount == 2 && std::strcmp(arguments[0], "--restore") == 0 && FindOption(arguments[1]) == nullptr) {
        return {Request::Restore, {}, std::nullopt, arguments[1]};
    }
    for (int i = 0; i < argumentCount; ++i) {
        if (FindOption(arguments[i]) != nullptr) {
            return UsageError(arguments[i], "must be the only argument");
        }
        if (!ParseStartVersion(arguments[i])) {
            return UsageError(arguments[i], "is not a start version");
        }
    }
    return {};
}

const char* Usage() { return kUsage; }

int RunOption(const CommandLine& commandLine) {
    switch (commandLine.request) {
        case Request::Help:
            PrintMessage(kUsage);
            return kExitDone;
        case Request::Version:
            PrintFormatted("dbupgrade %s\nbrings %s to version %d and %s to version %d\n", DBUPGRADE_VERSION,
                           kMainDatabaseFile, kMainDatabaseVersion, kArbitrageDatabaseFile,
                           kArbitrageDatabaseVersion);
            return kExitDone;
        case Request::Status: {
            // Before the library opens the files: on Windows this process's
            // own handles would count as another program's.
            std::vector<std::string> findings = RunCheckFindings();
            const RunFiles sizes = RunFileSizes();
            // As a run would: no new backup when the earlier one still holds.
            const uint64_t backupBytes = RunBackup(platform::SystemFileSystem()).BytesNeeded();
            const LibraryBinding binding = BindLibrary();
            int status = kExitLibraryNotBound;
            if (binding.factory == nullptr) {
                PrintError(binding.failure + "\n");
            } else {
                std::optional<PlainRunStart> start;
                status = ReportStatus(binding.factory, &start);
                // The run's own room check, from the versions the report read.
                if (start) {
                    DatabaseVolumeRoom room;
                    const uint64_t stepBytes = EstimatedRunPeak(sizes, start->mainVersion, start->arbitrageVersion);
                    std::string cramped = stepBytes > 0 ? RoomRefusal(room, backupBytes, stepBytes) : std::string();
                    if (!cramped.empty()) findings.push_back(std::move(cramped));
                }
            }
            // On standard error, which leaves the report on standard output
            // as it was.
            for (const std::string& finding : findings) PrintError("warning: " + finding + "\n");
            PrintError(BackupStatusLines(platform::SystemFileSystem()));
            PrintError(InterruptedRestoreStatus(platform::SystemFileSystem()));
            return status;
        }
        case Request::UsageError:
            PrintError(commandLine.usageError + "\n" + kUsage);
            return kExitUsageError;
        case Request::Restore:
        case Request::Upgrade:
            break;
    }
    return kExitDone;
}

}  // namespace upgrade
