// dbupgrade --check: the whole upgrade rehearsed on a copy of the pair, so
// that a support engineer learns before a real run what it would do (its
// verdict, the steps it sends, the statements the engine refuses), how long
// it takes and how much disk it needs, with nothing of the client's
// changed. The copy lies in a scratch folder of its own, created new for
// each rehearsal and removed at its end; the chains run there as a real run
// runs them, over the library a real run binds, and their lines go to the
// run log alone unless --verbose shows them.
#pragma once

#include <filesystem>
#include <string>

#include "driver/run_log.h"
#include "driver/upgrade_run.h"
#include "platform/file_system.h"

namespace upgrade {

// The start of a scratch folder's name; the rest is random.
inline constexpr char kScratchFolderPrefix[] = "dbupgrade-check-";

struct RehearsalRequest {
    // The folder --check-in names for the scratch folder; empty for the
    // temporary folder.
    std::string folder;
    // --verbose: the chains' lines on the console too.
    bool verbose = false;
    // In the tests' build alone: the folder the copy's files go to, as the
    // chains left them, before the scratch folder is removed; empty for none.
    std::filesystem::path keptCopy;
};

// Under the run lock and with the run log open, in the client's directory:
// the checks a run makes there but those of writing the originals, the copy,
// the run on it and the report; the working directory is the client's again
// at the end. The outcome is that of the run on the copy (0, 11, 12) or of a
// refusal, with the closing line's summary saying it was a rehearsal.
RunOutcome Rehearse(platform::FileSystem& files, const RehearsalRequest& request, RunLog& log);

// For --status: the line naming the last rehearsal recorded and how it
// ended, with its line end; empty when none is recorded.
std::string LastRehearsalLine();

// What a rehearsal's closing line says after its exit status, without the
// words that say it was a rehearsal: its verdict's headline or its stop
// line; empty for a rehearsal refused.
std::string RehearsalOutcomeOf(const std::string& summary);

}  // namespace upgrade
