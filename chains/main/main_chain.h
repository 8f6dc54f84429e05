// The main chain: steps 31 to 200 from the start version, then version 201.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "chains/common/databases.h"
#include "chains/common/disk_room.h"
#include "chains/common/run_steps.h"
#include "chains/common/step.h"

namespace upgrade {

inline constexpr int32_t kMainDatabaseVersion = 201;

// Every step of the main chain in chain order.
const std::vector<Step>& MainChainSteps();

// Runs the chain on `databases.main` from `startVersion`; steps 32, 33 and
// 40 also write `databases.arbitrage`. `recordsProgress` is false when the
// main database has no version table to record in. A step the engine
// refused to keep ends the chain there: no stamp, no finish message, no
// pause, and the stop given back.
std::optional<StepStop> RunMainChain(int32_t startVersion, const Databases& databases, bool recordsProgress,
                                     DiskRoom& room);

}  // namespace upgrade
