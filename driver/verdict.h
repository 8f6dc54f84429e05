// The verdict of a run: whether each database holds the layout and the
// default rows the release expects and its final version, and what the
// statements the run reported as refused were. Read with queries only: the
// table list, "pragma table_info" for each layout table there, then one
// query for each table of default rows there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/layout.h"
#include "chains/common/reported_statements.h"
#include "library/vemradb.h"

namespace upgrade {

// A statement the run reported as refused, with the chain that sent it.
struct RefusedStatement {
    const char* chainFile;
    ReportedStatement reported;
};

// One database as the run leaves it.
struct DatabaseOutcome {
    const char* file;
    // Null when its connection was not opened; the verdict reads nothing
    // of it then.
    DbConnection* connection;
    const Layout& layout;
    const std::vector<DefaultRows>& defaultRows;
    int32_t finalVersion;
    // The version read back after the run; nothing when it could not be read.
    std::optional<int64_t> storedVersion;
    // The version read before the run, when it was above the final one.
    std::optional<int64_t> newerVersion;
    // The run created the file (the client had none): the tables only the
    // client makes are not there, and the statements on them are refused.
    bool createdByRun = false;
    // The statements of this database the run reported as refused.
    std::vector<RefusedStatement> refused = {};
    // A start version sends this database's steps again (the main chain's):
    // what it lacks at its final version came from steps skipped or failed,
    // and the verdict names the one to start from.
    bool startVersionResends = false;
};

// Lists in the verdict show this many items on the console; the run log
// keeps them all.
inline constexpr size_t kShownItems = 20;

struct Verdict {
    bool complete = false;
    // The block in full, for the run log, each line ending with a line end;
    // its headline last.
    std::string block;
    // The block for standard error: each list cut to kShownItems items,
    // with how many more the run log holds.
    std::string shown;
    // The headline, for the run log's closing line.
    std::string summary;
    // Every statement refused, where it was sent and what explains it,
    // under a heading: in full for the run log, cut as `shown` is for
    // standard error. Empty when none was refused.
    std::string refusalsRecorded;
    std::string refusalsShown;
};

// Reads each database's schema and default rows (in the order given),
// classifies its refused statements and gives the verdict. `runLog` names
// the log that keeps the lists whole; without one nothing is cut.
Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases, const std::string& runLog);

}  // namespace upgrade
