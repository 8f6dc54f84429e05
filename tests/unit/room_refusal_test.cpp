// The room check of a run over figures the test gives: refused below the
// backup and the steps' estimated peak, with the figures in tenths of a MiB
// (what is needed rounded up, what is free rounded down, so that a refusal
// never shows them equal); passed at that figure or above it, and when the
// system cannot tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "driver/run_checks.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

class FixedRoom final : public upgrade::DiskRoom {
public:
    explicit FixedRoom(std::optional<upgrade::DiskFigures> figures) : figures_(figures) {}
    std::optional<upgrade::DiskFigures> Measure() override { return figures_; }

private:
    std::optional<upgrade::DiskFigures> figures_;
};

TEST(RoomRefusalTest, RefusesBelowTheBackupAndTheStepsPeakWithTheFigures) {
    struct Case {
        std::optional<upgrade::DiskFigures> figures;
        uint64_t backup;
        uint64_t steps;
        const char* needed;  // nullptr: the run may go on
        const char* backupShown;
        const char* stepsShown;
        const char* free;
    };
    const Case cases[] = {
        {std::nullopt, 0, 16 * kMiB, nullptr, nullptr, nullptr, nullptr},
        {std::nullopt, uint64_t{1} << 40, uint64_t{1} << 40, nullptr, nullptr, nullptr, nullptr},
        {upgrade::DiskFigures{16 * kMiB, 0}, 0, 16 * kMiB, nullptr, nullptr, nullptr, nullptr},
        {upgrade::DiskFigures{16 * kMiB - 1, 0}, 0, 16 * kMiB, "16.0", "0.0", "16.0", "15.9"},
        {upgrade::DiskFigures{0, 0}, 0, 16 * kMiB, "16.0", "0.0", "16.0", "0.0"},
        // The larger file plays no part: the steps' figure holds it.
        {upgrade::DiskFigures{20 * kMiB, uint64_t{1} << 40}, 0, 20 * kMiB, nullptr, nullptr, nullptr, nullptr},
        {upgrade::DiskFigures{26 * kMiB, 4 * kMiB}, 6 * kMiB, 20 * kMiB, nullptr, nullptr, nullptr, nullptr},
        {upgrade::DiskFigures{26 * kMiB - 1, 4 * kMiB}, 6 * kMiB, 20 * kMiB, "26.0", "6.0", "20.0", "25.9"},
        {upgrade::DiskFigures{20 * kMiB, 0}, 1, 20 * kMiB, "20.1", "0.1", "20.0", "20.0"},
        {upgrade::DiskFigures{uint64_t{1} << 40, 0}, uint64_t{1} << 39, (uint64_t{1} << 39) + 1, "1048576.1",
         "524288.0", "524288.1", "1048576.0"},
    };
    const std::string directory = std::filesystem::current_path().string();
    for (const Case& c : cases) {
        FixedRoom room(c.figures);
        const upgrade::CheckResult refusal = upgrade::TooLittleRoom(room, c.backup, c.steps);
        if (c.needed == nullptr) {
            EXPECT_FALSE(refusal) << refusal->line;
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->status, upgrade::kExitNoRoom);
        EXPECT_EQ(refusal->line, "Too little room on the volume of " + directory + ": the run needs about " + c.needed +
                            " MiB at its peak (the backup " + c.backupShown + " MiB, the steps " + c.stepsShown +
                            " MiB), " + c.free + " MiB are free; free space there and run dbupgrade again.");
    }
}

}  // namespace
