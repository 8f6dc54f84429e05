#include "driver/room_estimate.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/disk_room.h"
#include "chains/main/main_chain.h"
#include "driver/database_files.h"

namespace upgrade {
namespace {

// What an arbitrage step does to the file, in thousandths of an order unit,
// the size of an arbitrage database of the client's first layout with the
// same orders: how much the step grows the file for good, and how far the
// file and its journal rise above the size before the step while its
// transaction lives. The rows a step writes follow from the orders (two
// leg records each at step 23, every order's status at 25, every order and
// leg record rewritten at 32), so the file's size at the stored version,
// over the growth of the steps before it, gives the unit. Only the steps
// that write rows in bulk count; the others add a column, a table or an
// index on an empty table, a few pages at most.
struct StepRoom {
    int step;
    uint64_t growth;
    uint64_t rise;
};

constexpr StepRoom kArbitrageStepRooms[] = {
    {21, 463, 463},    // an index over the orders
    {23, 1967, 1967},  // two leg records per order
    {25, 647, 1648},   // every order's status rewritten
    {32, 1298, 4061},  // orders and leg records rewritten with their combination's settings
};

// Step 28 copies the grid strategy orders, whose table step 26 created:
// only a file stored at 27 or 28 can hold them, at most all of it.
constexpr int32_t kGridTableStep = 26;
constexpr int32_t kGridCopyStep = 28;
constexpr uint64_t kGridCopyPerMille = 385;

// The main database grows by about one and a half times its own size: the
// list tables the steps fill and the combination list rebuilt.
constexpr uint64_t kMainGrowthPerMille = 1500;

// What the measurement did not see: a tenth more of every step's figure,
// and a mebibyte for the run log, the backup's record and the first page of
// each new table.
constexpr uint64_t kSafetyPerMille = 1100;
constexpr uint64_t kSmallWrites = uint64_t{1} << 20;

// `bytes` * `perMille` / 1000 without overflow for any file size.
uint64_t PerMille(uint64_t bytes, uint64_t perMille) {
    return bytes / 1000 * perMille + bytes % 1000 * perMille / 1000;
}

}  // namespace

uint64_t EstimatedRunPeak(const RunFiles& sizes, int64_t mainStartVersion, std::optional<int64_t> arbitrageVersion) {
    const bool mainSteps = mainStartVersion <= MainChainSteps().back().number;
    const int64_t arbitrageFrom = std::max<int64_t>(arbitrageVersion.value_or(0), 0);
    const bool arbitrageSteps = arbitrageFrom <= ArbitrageChainSteps().back().number;
    if (!mainSteps && !arbitrageSteps) return 0;

    // A -wal file's pages go back into its database.
    uint64_t main = sizes.main + sizes.mainWal;
    uint64_t arbitrage = sizes.arbitrage + sizes.arbitrageWal;
    uint64_t grown = kSmallWrites;
    uint64_t needed = 0;
    // Each step's own check asks for the larger file and the margin free.
    const auto beforeStep = [&] { needed = std::max(needed, grown + std::max(main, arbitrage) + kRoomMargin); };
    const auto grow = [&](uint64_t& file, uint64_t growth) {
        grown += growth;
        file += growth;
    };

    if (mainSteps) {
        // Taken as grown before the first step's check, which errs high.
        const uint64_t growth = PerMille(PerMille(main, kMainGrowthPerMille), kSafetyPerMille);
        grow(main, growth);
        beforeStep();
        // A rebuild journals at most the file as it is.
        needed = std::max(needed, grown + main);
    }
    if (!arbitrageSteps) return needed;

    uint64_t profile = 1000;  // the file at its stored version, in thousandths of the unit
    for (const StepRoom& room : kArbitrageStepRooms) {
        if (room.step < arbitrageFrom) profile += room.growth;
    }
    const uint64_t unit = arbitrage / profile * 1000 + arbitrage % profile * 1000 / profile;
    const bool gridOrders = arbitrageFrom > kGridTableStep && arbitrageFrom <= kGridCopyStep;
    for (const Step& step : ArbitrageChainSteps()) {
        if (step.number < arbitrageFrom) continue;
        beforeStep();
        if (step.number == kGridCopyStep && gridOrders) {
            const uint64_t growth = PerMille(PerMille(arbitrage, kGridCopyPerMille), kSafetyPerMille);
            needed = std::max(needed, grown + growth);
            grow(arbitrage, growth);
        }
        for (const StepRoom& room : kArbitrageStepRooms) {
            if (room.step != step.number) continue;
            needed = std::max(needed, grown + PerMille(PerMille(unit, room.rise), kSafetyPerMille));
            grow(arbitrage, PerMille(PerMille(unit, room.growth), kSafetyPerMille));
        }
    }
    return needed;
}

}  // namespace upgrade
