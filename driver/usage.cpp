#include "driver/usage.h"

#include <string_view>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "console/messages.h"
#include "driver/database_files.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "platform/platform.h"
#include "driver/result_record.h"

namespace upgrade {
namespace {

constexpr size_t kWidth = 79;

// `text` in words, the first line after `first`, each further one after
// `indent`, none beyond kWidth unless a single word is.
std::string Wrapped(std::string_view first, std::string_view indent, std::string_view text) {
    std::string wrapped(first);
    size_t lineStart = 0;
    bool lineEmpty = true;
    while (!text.empty()) {
        const size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        if (!lineEmpty && wrapped.size() - lineStart + 1 + word.size() > kWidth) {
            wrapped += '\n';
            lineStart = wrapped.size();
            wrapped += indent;
            lineEmpty = true;
        }
        if (!lineEmpty) wrapped += ' ';
        wrapped += word;
        lineEmpty = false;
    }
    return wrapped + '\n';
}

std::string ExitStatusLines() {
    std::string lines = "Exit status, and what to do next:\n";
    for (const ExitStatusMeaning& entry : ExitStatusMeanings()) {
        std::string number = std::to_string(static_cast<int>(entry.status));
        number.resize(3, ' ');
        lines += Wrapped("  " + number, "     ", std::string(entry.meaning) + ": " + entry.whatToDo);
    }
    return lines;
}

std::string BuildUsage() {
    const std::string main = kMainDatabaseFile;
    const std::string arbitrage = kArbitrageDatabaseFile;
    return "Usage: dbupgrade [--no-wait] [START_VERSION]\n"
           "       dbupgrade [--no-wait] --help | --version | --status [--json]\n"
           "       dbupgrade [--no-wait] --restore [FOLDER]\n"
           "       dbupgrade [--no-wait] --check [--check-in FOLDER] [--verbose]\n"
           "\n" +
           Wrapped("", "",
                   "Upgrades the client's databases in the working directory, " + main + " to version " +
                       std::to_string(kMainDatabaseVersion) + " and " + arbitrage + " to version " +
                       std::to_string(kArbitrageDatabaseVersion) + ", through the client's library " +
                       platform::LibraryFileName(kLibraryFile) +
                       ". The main database's steps run from its stored version; with START_VERSION they run "
                       "from that version instead, so the steps from it on run again even where they have run "
                       "before. Before its first write a run backs both files up into dbupgrade-backup/, each "
                       "copy recorded with its SHA-256 checksum; one backup serves an upgrade that takes several "
                       "runs.") +
           "\n"
           "Options:\n"
           "  -h, --help, -?, /?, /h  show this help\n" +
           Wrapped("  --version               ", "                          ",
                   "show this tool's version and the versions it brings the databases to") +
           Wrapped("  --status                ", "                          ",
                   "show each database's version, pending steps and warnings, and the backups, sending queries "
                   "only; its exit status says what it found (below)") +
           Wrapped("  --json                  ", "                          ",
                   "with --status: the findings as one JSON object in UTF-8 instead of the report, as in " +
                       std::string(kResultRecordFile) + ", which a run and --restore write beside the run log") +
           Wrapped("  --restore [FOLDER]      ", "                          ",
                   "put back the backup FOLDER of dbupgrade-backup/ (or a path), or the newest verified one a run "
                   "made; the files as they were go into a -before-restore folder. Close the client first; a "
                   "restore cut off is finished by the next dbupgrade command") +
           Wrapped("  --check                 ", "                          ", Text(Message::kUsageCheck)) +
           Wrapped("  --check-in FOLDER       ", "                          ", Text(Message::kUsageCheckIn)) +
           Wrapped("  --verbose               ", "                          ", Text(Message::kUsageVerbose)) +
           Wrapped("  --no-wait               ", "                          ",
                   "never wait for a key at the end, as a window of its own opened by a double-click does; "
                   "DBUPGRADE_NO_WAIT=1 in the environment does the same") +
           "\n" + ExitStatusLines() + "\n" +
           Wrapped("", "",
                   "Every upgrade or restore that gets past the check for vemradb.dat and the run lock is "
                   "recorded in dbupgrade.log in the working directory, or in the temporary folder when the "
                   "working directory cannot be written.");
}

}  // namespace

const std::string& Usage() {
    static const std::string usage = BuildUsage();
    return usage;
}

std::string VersionText() {
    return "dbupgrade " DBUPGRADE_VERSION " (" + std::to_string(kToolBits) + "-bit)\nbrings " +
           std::string(kMainDatabaseFile) + " to version " +
           std::to_string(kMainDatabaseVersion) + " and " + kArbitrageDatabaseFile + " to version " +
           std::to_string(kArbitrageDatabaseVersion) + "\n";
}

}  // namespace upgrade
