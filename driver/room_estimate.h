// The room a run needs on the volume of its databases, estimated before
// anything is written from the files' sizes and the steps to be sent, so that
// a run the volume cannot carry through is refused before its first write
// instead of stopping half way. The figures behind it are measured in
// bench/RESULTS.md ("Room a run needs").
#pragma once

#include <cstdint>
#include <optional>

#include "driver/database_files.h"

namespace upgrade {

// The bytes beyond what the files hold now that a run from `mainStartVersion`
// over an arbitrage database of the stored `arbitrageVersion` (none: the
// chain starts at 0) needs free at its start to go through, the backup left
// out: the databases' growth, the journal of the step at its largest, and
// the room each step's own check asks for before the step (the larger
// database file and kRoomMargin), whichever is the most at any step. The
// caller adds the bytes a new backup takes. 0 when no step is to be sent.
uint64_t EstimatedRunPeak(const RunFiles& sizes, int64_t mainStartVersion, std::optional<int64_t> arbitrageVersion);

}  // namespace upgrade
