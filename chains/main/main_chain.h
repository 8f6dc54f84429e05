// The main chain: steps 31 to 200 from the start version, then version 201.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chains/common/databases.h"
#include "chains/common/disk_room.h"
#include "chains/common/layout.h"
#include "chains/common/run_steps.h"
#include "chains/common/step.h"

namespace upgrade {

inline constexpr int32_t kMainDatabaseVersion = 201;

// The query the main database's version and product version are read with.
inline constexpr char kMainVersionQuery[] = "select dbversion,productver from verinfo;";

// Below every main step number, so that an unreadable version runs them all.
inline constexpr int32_t kFallbackStartVersion = 11;

// The main database's version query as every reader takes it: the cursor
// handed back is read whatever the query's result says.
struct MainVersionRead {
    bool refused = false;   // the query's result was not 0
    bool answered = false;  // a cursor came back
    // Column 0 of the first row in full, when there is one, and column 1 as
    // text (NULL as an empty text).
    std::optional<int64_t> version;
    std::string productVersion;
    // Column 0 as GetInt reads it, which the client's own version line shows.
    int32_t versionLineValue = 0;
};
MainVersionRead ReadMainVersion(DbConnection& main);

// Every step of the main chain in chain order.
const std::vector<Step>& MainChainSteps();

// What the main database holds once the main chain has run through.
const Layout& MainDatabaseLayout();

// The rows the main steps insert, by their keys, as they stand after all
// steps.
const std::vector<DefaultRows>& MainDatabaseDefaultRows();

// The tables the first main steps (31 to 39) alter or fill, which the
// client's main database holds at any version, spelled as those steps spell
// them: a file with none of them is not the client's, and the steps would
// only fail on it or create the client's tables in someone else's file.
const std::vector<const char*>& FirstStepsTables();

// Counts the tables of FirstStepsTables() in the catalogue, by whatever case
// their names are stored in. Asked only of a main database without a version
// table; peers compare runs call by call, so its text is fixed.
const std::string& FirstStepsTablesQuery();

// The chain ran through to its stamp; `versionStored` tells the stamp's
// result.
struct MainRanThrough {
    bool versionStored;
};
using MainOutcome = std::variant<MainRanThrough, StepStop>;

// Runs the chain on `databases.main` from `startVersion`; steps 32, 33 and
// 40 also write `databases.arbitrage`. `recordsProgress` is false when the
// main database has no version table to record in. A step the engine
// refused to keep ends the chain there: no stamp, no finish message, no
// pause, and the stop given back. A rehearsal leaves the client's pause out:
// nobody waits for it to read the console then.
enum class ClientPause { Kept, LeftOut };
MainOutcome RunMainChain(int64_t startVersion, const Databases& databases, bool recordsProgress, DiskRoom& room,
                         Progress& progress, ClientPause pause = ClientPause::Kept);

}  // namespace upgrade
