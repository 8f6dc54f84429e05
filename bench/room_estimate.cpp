// bench_room_estimate MAIN_VERSION ARBITRAGE_VERSION: prints, in bytes, the
// room the tool's check before a run asks for in the working directory (the
// backup and the estimated peak of the steps), for bench/room_peak.sh.
// ARBITRAGE_VERSION "none": no stored version.
#include <cstdio>
#include <optional>
#include <string>

#include "driver/room_estimate.h"
#include "driver/backup.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MAIN_VERSION ARBITRAGE_VERSION|none\n", argv[0]);
        return 2;
    }
    std::optional<int32_t> arbitrage;
    if (std::string(argv[2]) != "none") arbitrage = std::stoi(argv[2]);
    const uint64_t steps = upgrade::EstimatedRunPeak(upgrade::RunFileSizes(), std::stoi(argv[1]), arbitrage);
    std::printf("%llu\n", static_cast<unsigned long long>(steps > 0 ? upgrade::RunBackup(platform::SystemFileSystem()).BytesNeeded() + steps : 0));
    return 0;
}
