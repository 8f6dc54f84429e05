// One run of the upgrade over connections from the library's factory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chains/common/disk_room.h"
#include "chains/common/run_steps.h"
#include "driver/database_files.h"
#include "driver/exit_status.h"
#include "library/vemradb.h"

namespace upgrade {

inline constexpr char kQuickCheck[] = "pragma quick_check;";

// How a run ended: its exit status and, when it gave a verdict, the run
// log's words for it (both final versions and the verdict's first line).
struct RunOutcome {
    ExitStatus status;
    std::string summary;
};

// Opens both databases and, before anything else, has each checked by the
// engine ("pragma quick_check;", main first) and sends each its version
// query (and, when one is refused, asks its catalogue whether the version
// table is there); then runs the main chain from the start version and the
// arbitrage chain on a freshly opened arbitrage connection, gives the
// verdict on standard error, and closes the connections; without
// `startVersion` the main chain starts from the stored version. Before the
// first statement that writes, and only when a step is to be sent, the room
// on the volume is checked against the run's estimated peak (with
// `backupBytes`, what the backup takes), and then `backUp` is given the
// stored versions and gives the line that names the backup, which the run
// prints on standard error; when it gives none nothing is sent. Gives the
// run's exit status:
// - kExitDone, or kExitIncomplete when the verdict finds the layout, a final
//   version or a database's tables wanting;
// - kExitNoConnection when the factory gave no connection, which the caller
//   reports: for the main database or the first arbitrage connection nothing
//   has been sent then; for the second arbitrage connection, asked for after
//   the main chain, the main chain has run and stored its version and the
//   arbitrage chain is not run;
// - kExitUnknownVersionTable when a quick check finds the file damaged:
//   nothing more is sent to either database;
// - kExitDatabaseBusy or kExitUnknownVersionTable when a version table is
//   there but cannot be read (now, or at all): nothing is sent to that
//   database, and when found before the main chain, to neither;
// - kExitNoRoom when the volume has less room than the run's estimated peak:
//   nothing is written, and there is no backup;
// - kExitBackupFailed when `backUp` gave no line;
// - kExitStepRefused when the engine refused to keep a step: the run stops
//   there, and after a stopped main chain the arbitrage chain is not run;
//   there is no verdict.
// Each status but kExitDone and kExitNoConnection comes with its line on
// standard error. Once the main chain has run through, the verdict comes
// whatever the arbitrage chain did; a status other than kExitDone stands.
RunOutcome RunUpgrade(CreateVemraDBFunction factory, std::optional<int32_t> startVersion, DiskRoom& room,
                      uint64_t backupBytes,
                      const std::function<std::optional<std::string>(const StoredVersions&)>& backUp);

// The line that says where and why a chain of `chainFile` stopped, and what
// to do next.
std::string StopLine(const char* chainFile, const StepStop& stop);

}  // namespace upgrade
