// The verdict of a run: whether each database holds the layout the release
// expects and its final version, and what the statements the run reported
// as refused were. Read with queries only: the table list, then
// "pragma table_info" for each layout table there.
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
    int32_t finalVersion;
    bool versionStored;
    // The version read before the run, when it was above the final one.
    std::optional<int64_t> newerVersion;
    // The statements of this database the run reported as refused.
    std::vector<RefusedStatement> refused;
};

struct Verdict {
    bool complete = false;
    // The block for standard error, each line ending with a line end.
    std::string block;
    // For the run log's closing line: both final versions and the block's
    // first line.
    std::string summary;
};

// Reads each database's schema (in the order given), classifies its
// refused statements and gives the verdict.
Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases);

}  // namespace upgrade
