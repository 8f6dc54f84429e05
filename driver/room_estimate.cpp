#include "driver/room_estimate.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/disk_room.h"
#include "chains/main/main_chain.h"
#include "driver/upgrade_run.h"

namespace upgrade {
namespace {

uint64_t SizeOf(const std::string& file) {
    std::error_code missing;
    const uintmax_t size = std::filesystem::file_size(file, missing);
    return missing ? 0 : size;
}

// What an arbitrage step does to the file, in thousandths of its size before
// the step: how much it grows the file for good, and how far the file and its
// journal rise above that size while the step's transaction lives. Only the
// steps that rewrite or add rows in bulk count; the others add a column, a
// table or an index on an empty table, a few pages at most.
struct StepRoom {
    int step;
    uint64_t growth;
    uint64_t rise;
};

constexpr StepRoom kArbitrageStepRooms[] = {
    {21, 450, 450},    // two indexes, one over the orders
    {23, 1350, 1350},  // two leg records per order
    {25, 200, 500},    // every order's status rewritten
    {28, 400, 400},    // the grid strategy orders copied into a new table
    {32, 350, 1050},   // the orders and leg records rewritten with their combination's settings
};

// The main database grows by about its own size: the list tables the steps
// fill and the combination list rebuilt.
constexpr uint64_t kMainGrowthPerMille = 1500;

uint64_t PerMille(uint64_t bytes, uint64_t perMille) { return bytes / 1000 * perMille + bytes % 1000 * perMille / 1000; }

}  // namespace

RunFiles RunFileSizes() {
    const std::string main = kMainDatabaseFile;
    const std::string arbitrage = kArbitrageDatabaseFile;
    return {SizeOf(main), SizeOf(main + "-wal"), SizeOf(arbitrage), SizeOf(arbitrage + "-wal")};
}

uint64_t EstimatedRunPeak(const RunFiles& sizes, int32_t mainStartVersion, std::optional<int32_t> arbitrageVersion) {
    const bool mainSteps = mainStartVersion <= MainChainSteps().back().number;
    const int32_t arbitrageFrom = arbitrageVersion.value_or(0);
    const bool arbitrageSteps = arbitrageFrom <= ArbitrageChainSteps().back().number;
    if (!mainSteps && !arbitrageSteps) return 0;

    // A -wal file's pages go back into its database when it is opened.
    uint64_t main = sizes.main + sizes.mainWal;
    uint64_t arbitrage = sizes.arbitrage + sizes.arbitrageWal;
    uint64_t grown = 0;
    uint64_t needed = 0;
    // Each step's own check asks for the larger file and the margin free.
    const auto beforeStep = [&] { needed = std::max(needed, grown + std::max(main, arbitrage) + kRoomMargin); };

    if (mainSteps) {
        // Taken as grown before the first step's check, which errs high.
        const uint64_t growth = PerMille(main, kMainGrowthPerMille);
        grown += growth;
        main += growth;
        beforeStep();
        // A rebuild journals at most the file as it was.
        needed = std::max(needed, grown + main);
    }
    if (arbitrageSteps) {
        for (const Step& step : ArbitrageChainSteps()) {
            if (step.number < arbitrageFrom) continue;
            beforeStep();
            for (const StepRoom& room : kArbitrageStepRooms) {
                if (room.step != step.number) continue;
                needed = std::max(needed, grown + PerMille(arbitrage, room.rise));
                const uint64_t growth = PerMille(arbitrage, room.growth);
                grown += growth;
                arbitrage += growth;
            }
        }
    }
    return needed;
}

}  // namespace upgrade
