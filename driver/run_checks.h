// The checks an upgrade run makes before it binds the library, beside the
// write-access check, and the room check it makes once it knows its steps: a
// run started in the wrong directory would create two empty databases and
// upgrade them, one beside a running client would have its steps refused half
// way, and one on a nearly full volume would stop part way. Each gives the line for standard error, without its line end,
// or nothing when the run may go on; --status gives the same lines as
// warnings.
#pragma once

#include <string>
#include <vector>

#include "chains/common/disk_room.h"

namespace upgrade {

// No main database in the working directory (a missing arbitrage database
// is created by the run, as an older client may have none): names the
// working directory, and the tool's own directory when that holds one.
std::string MissingMainDatabaseRefusal();

// The first database file that another program has open.
std::string HeldDatabaseRefusal();

// Less room than the backup of `backupBytes` and `stepBytes`, what the steps
// need at the run's peak beyond it (room_estimate.h); nothing when the system
// cannot tell. The run checks it once it has read the versions, and --status
// after its report.
std::string RoomRefusal(DiskRoom& room, uint64_t backupBytes, uint64_t stepBytes);

// The lines of the first two checks that a run would refuse with, in that
// order, for --status.
std::vector<std::string> RunCheckFindings();

}  // namespace upgrade
