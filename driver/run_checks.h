// The checks a command makes before it changes anything, as one table: each
// row names the phase it runs in and the commands it refuses; --status runs
// the rows it reports and prints what they find as warnings instead. A run
// started in the wrong directory would create two empty databases and
// upgrade them, one without write access would have every statement fail
// and be reported while it ended as done, one beside a running client would
// have its steps refused half way, and one on a nearly full volume would
// stop part way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/disk_room.h"
#include "chains/common/version_table.h"
#include "console/messages.h"
#include "driver/database_files.h"
#include "driver/refusal.h"
#include "driver/stored_state.h"
#include "platform/file_system.h"

namespace upgrade {

// Check: a rehearsal, which runs the upgrade on a copy of the pair
// (driver/rehearsal.h) and takes the checks of an upgrade but those that
// concern writing the originals and their backup.
enum class Command { Upgrade, Restore, Status, Check };

enum class CheckPhase {
    // Before the run log is opened: the wrong directory is to get no file.
    BeforeTheLog,
    // Before the run lock; the log is opened for the refusal alone, in the
    // shared log when the directory cannot be written, so that the reason
    // stays after the window has closed.
    BeforeTheLock,
    // Under the run lock and in the run log, once a restore cut off is
    // finished, before the library opens a file: on Windows this process's
    // own handles would count as another program's.
    UnderTheLock,
    // Once the stored state is read, before the start version is shown.
    OfTheStoredState,
    // Once the steps to be sent are known, before the backup, which takes
    // room too.
    BeforeTheFirstWrite,
};

// What the checks may look at; each phase fills what it knows.
struct CheckContext {
    platform::FileSystem& files;
    // OfTheStoredState and after.
    const StoredState* state = nullptr;
    // BeforeTheFirstWrite: the start version asked for, the files' sizes as
    // the run found them, what a new backup takes and the room to ask.
    std::optional<int32_t> startVersion = std::nullopt;
    RunFiles sizes = {};
    uint64_t backupBytes = 0;
    DiskRoom* room = nullptr;
};

// The first refusal of the checks of `phase` that `command` makes, in table
// order; nothing when the command may go on.
CheckResult FirstRefusal(CheckPhase phase, Command command, const CheckContext& context);

// Everything the checks of `phase` that --status reports find, in table
// order.
std::vector<Refusal> StatusFindings(CheckPhase phase, const CheckContext& context);

// The refusal for a version table that is there and cannot be read, now or
// at all; also when the arbitrage chain finds one on its own connection,
// once the main chain has run: `changed` says what the run changed then.
Refusal VersionTableRefusal(const char* file, VersionTable table,
                            const std::string& changed = Text(Message::kNothingWasChanged));

// The rows of the table, for their own tests.
CheckResult MainDatabaseMissing(const CheckContext& context);
// A restore in a directory with neither a main database nor backups: started
// elsewhere (C:\Windows\System32), it would find no backup and leave its log
// there.
CheckResult RestoreDirectoryMissing(const CheckContext& context);
CheckResult DatabaseHeld(const CheckContext& context);
// Less room than the backup of `backupBytes` and `stepBytes`, what the steps
// need at the run's peak beyond it (room_estimate.h); nothing when the system
// cannot tell.
CheckResult TooLittleRoom(DiskRoom& room, uint64_t backupBytes, uint64_t stepBytes);
// A rehearsal's: less room beside its copy, in the working directory, than
// the steps need at the run's peak.
CheckResult TooLittleRoomForTheRehearsal(const CheckContext& context);

}  // namespace upgrade
