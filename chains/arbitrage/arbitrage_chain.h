// The arbitrage chain: version read or bootstrap, steps 0 to 43, and version
// 44 while the success flag holds.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "chains/common/databases.h"
#include "chains/common/disk_room.h"
#include "chains/common/layout.h"
#include "chains/common/run_steps.h"
#include "chains/common/step.h"
#include "chains/common/version_table.h"

namespace upgrade {

inline constexpr int32_t kArbitrageDatabaseVersion = 44;

// The query the arbitrage database's version is read with.
inline constexpr char kArbitrageVersionQuery[] = "select ver from verInfo where idx=0;";

// The arbitrage database's version query as every reader takes it: by its
// result first; a cursor that comes with a refusal is released unread.
struct ArbitrageVersionRead {
    bool refused = false;
    // Column 0 of the first row in full, when the query was answered with
    // one.
    std::optional<int64_t> version;
};
ArbitrageVersionRead ReadArbitrageVersion(DbConnection& db);

// Every step of the arbitrage chain in chain order.
const std::vector<Step>& ArbitrageChainSteps();

// What the arbitrage database holds once both chains have run through.
const Layout& ArbitrageDatabaseLayout();

// `versionStored`: the stamp was sent (the success flag held) and succeeded.
struct ArbitrageRanThrough {
    bool versionStored = false;
};

// How the arbitrage chain ended: through to its stamp (or to its last step
// when the success flag was cleared); stopped at a step the engine refused
// to keep; or before its first step, at a version table that is there and
// cannot be read.
using ArbitrageOutcome = std::variant<ArbitrageRanThrough, StepStop, VersionTable>;

// Runs the chain on `databases.arbitrage`; step 32 also reads
// `databases.main`.
ArbitrageOutcome RunArbitrageChain(const Databases& databases, DiskRoom& room, Progress& progress);

}  // namespace upgrade
