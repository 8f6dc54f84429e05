// The estimate of the room a run needs, against the runs measured by
// bench/room_peak.sh (bench/RESULTS.md, "Room a run needs"): with the backup
// it is never below the room the measured run needed to go through (its peak,
// or more where a step's own check asked for it), and not far above; and
// what it must be whatever the figures: nothing without a step, at least the
// margin a step asks for, the -wal files counted with their databases, and
// less for a run that starts past the big steps.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>

#include "chains/common/disk_room.h"
#include "driver/room_estimate.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// The sizes of a measured pair before its run, its stored versions, and
// what the run needed.
struct Measured {
    const char* name;
    uint64_t main;
    uint64_t arbitrage;
    int32_t mainVersion;
    std::optional<int32_t> arbitrageVersion;
    double neededMiB;
};

// The backup of a pair without journals: both files.
uint64_t Backup(const Measured& m) { return m.main + m.arbitrage; }

TEST(RoomEstimateTest, CoversEveryMeasuredRunAndNotFarAbove) {
    const Measured runs[] = {
        {"100000x50", 139264, 5476352, 30, std::nullopt, 72.1},
        {"100000x5000", 753664, 5578752, 30, std::nullopt, 76.0},
        {"1000000x50", 139264, 55103488, 30, std::nullopt, 575.6},
        {"1000000x500", 204800, 55922688, 30, std::nullopt, 589.9},
        {"100000x50:grid", 139264, 577536, 30, 28, 18.0},
        {"1000000x50:grid", 139264, 5287936, 30, 28, 30.4},
        // Brought to the version by the client's own steps.
        {"1000000x500 main 145", 368640, 55922688, 145, std::nullopt, 589.9},
        {"1000000x500 arbitrage 1", 446464, 55930880, 201, 1, 589.9},
        {"1000000x500 arbitrage 22", 446464, 81833984, 201, 22, 589.9},
        {"1000000x500 arbitrage 28", 446464, 228040704, 201, 28, 589.9},
        {"1000000x500 arbitrage 33", 446464, 300666880, 201, 33, 589.9},
        {"100000x50 arbitrage 22", 331776, 7958528, 201, 22, 72.1},
        {"100000x50 arbitrage 28", 331776, 22089728, 201, 28, 72.1},
        {"100000x50 arbitrage 33", 331776, 29224960, 201, 33, 72.1},
        {"1000000x50:grid arbitrage 33", 331776, 7348224, 201, 33, 30.4},
    };
    for (const Measured& m : runs) {
        const uint64_t estimate =
            Backup(m) + upgrade::EstimatedRunPeak({m.main, 0, m.arbitrage, 0}, m.mainVersion, m.arbitrageVersion);
        const double ratio = static_cast<double>(estimate) / (m.neededMiB * kMiB);
        EXPECT_GE(ratio, 1.0) << m.name;
        EXPECT_LE(ratio, 1.5) << m.name;
    }
}

TEST(RoomEstimateTest, HoldsWhateverTheFigures) {
    const upgrade::RunFiles pair{204800, 0, 55922688, 0};
    // No step to send: nothing, whatever the files, also for a version
    // stamped down.
    EXPECT_EQ(upgrade::EstimatedRunPeak(pair, 201, 44), 0u);
    EXPECT_EQ(upgrade::EstimatedRunPeak(pair, 250, 50), 0u);
    // A step to send asks at least for the larger file and the margin.
    using Start = std::pair<int32_t, std::optional<int32_t>>;
    for (const auto& [main, arbitrage] : {Start{201, 43}, Start{200, 44}, Start{30, std::nullopt}}) {
        EXPECT_GE(upgrade::EstimatedRunPeak({}, main, arbitrage), upgrade::kRoomMargin) << main;
        EXPECT_GE(upgrade::EstimatedRunPeak(pair, main, arbitrage), pair.arbitrage + upgrade::kRoomMargin) << main;
    }
    // A -wal file's pages are its database's.
    EXPECT_EQ(upgrade::EstimatedRunPeak({204800, 0, 55922688, 0}, 30, 0),
              upgrade::EstimatedRunPeak({102400, 102400, 50000000, 5922688}, 30, 0));
    // No version table is version 0.
    EXPECT_EQ(upgrade::EstimatedRunPeak(pair, 30, std::nullopt), upgrade::EstimatedRunPeak(pair, 30, 0));
    // Past the big steps less is needed on the same files.
    uint64_t earlier = upgrade::EstimatedRunPeak(pair, 201, 0);
    for (const int32_t version : {22, 24, 26, 33}) {
        const uint64_t later = upgrade::EstimatedRunPeak(pair, 201, version);
        EXPECT_LT(later, earlier) << version;
        earlier = later;
    }
    // The figure grows with the files and does not overflow.
    EXPECT_GT(upgrade::EstimatedRunPeak({0, 0, uint64_t{1} << 50, 0}, 30, 0), uint64_t{1} << 50);
}

}  // namespace
