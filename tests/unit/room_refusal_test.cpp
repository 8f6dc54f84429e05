// The room check before a run over figures the test gives: refused below the
// backup, the larger database file and the 16 MiB margin, with both figures in tenths of
// a MiB (what is needed rounded up, what is free rounded down, so that a
// refusal never shows them equal); passed at that figure or above it, and
// when the system cannot tell.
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

// The backup's figure as the line gives it, rounded up to a tenth.
std::string Backup(uint64_t bytes) {
    const uint64_t tenths = (bytes * 10 + kMiB - 1) / kMiB;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

TEST(RoomRefusalTest, RefusesBelowTheLargerFileAndTheMarginWithBothFigures) {
    struct Case {
        std::optional<upgrade::DiskFigures> figures;
        uint64_t backup;
        const char* needed;  // nullptr: the run may go on
        const char* free;
    };
    const Case cases[] = {
        {std::nullopt, 0, nullptr, nullptr},
        {std::nullopt, uint64_t{1} << 40, nullptr, nullptr},
        {upgrade::DiskFigures{16 * kMiB, 0}, 0, nullptr, nullptr},
        {upgrade::DiskFigures{16 * kMiB - 1, 0}, 0, "16.0", "15.9"},
        {upgrade::DiskFigures{0, 0}, 0, "16.0", "0.0"},
        {upgrade::DiskFigures{20 * kMiB, 4 * kMiB}, 0, nullptr, nullptr},
        {upgrade::DiskFigures{20 * kMiB - 1, 4 * kMiB}, 0, "20.0", "19.9"},
        {upgrade::DiskFigures{3 * kMiB, 4 * kMiB + 1}, 0, "20.1", "3.0"},
        {upgrade::DiskFigures{uint64_t{1} << 40, (uint64_t{1} << 40) - 1}, 0, "1048592.0", "1048576.0"},
        {upgrade::DiskFigures{26 * kMiB, 4 * kMiB}, 6 * kMiB, nullptr, nullptr},
        {upgrade::DiskFigures{26 * kMiB - 1, 4 * kMiB}, 6 * kMiB, "26.0", "25.9"},
        {upgrade::DiskFigures{20 * kMiB, 4 * kMiB}, 1, "20.1", "20.0"},
    };
    const std::string directory = std::filesystem::current_path().string();
    for (const Case& c : cases) {
        FixedRoom room(c.figures);
        const std::string line = upgrade::RoomRefusal(room, c.backup);
        if (c.needed == nullptr) {
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(line, "Too little room on the volume of " + directory + ": the run needs " + c.needed +
                            " MiB (the backup " + Backup(c.backup) + " MiB, the larger database file and 16.0 MiB), " + c.free +
                            " MiB are free; free space there and run dbupgrade again.");
    }
}

}  // namespace
