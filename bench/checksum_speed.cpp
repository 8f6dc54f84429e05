// The throughput of the backup's checksum (SHA-256) and of the fingerprint
// of an unfinished upgrade's files, over a buffer in memory fed in the chunk
// size the backup reads with, so that the disk is not measured.
//   bench_checksum_speed [MiB] [chunk bytes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/file_fingerprint.h"
#include "driver/sha256.h"

int main(int argc, char** argv) {
    const size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const size_t chunk = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : size_t{1} << 20;
    if (mebibytes == 0 || chunk == 0) {
        std::fprintf(stderr, "usage: bench_checksum_speed [MiB] [chunk bytes]\n");
        return 2;
    }
    std::vector<char> buffer(chunk);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(i * 131 + 7);
    const size_t total = mebibytes << 20;

    // The best of five runs: the others show the machine's noise.
    const auto measure = [&](const char* name, auto makeHash) {
        double best = 0;
        std::string digest;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            auto hash = makeHash();
            for (size_t done = 0; done < total; done += chunk) {
                hash.Update(buffer.data(), std::min(chunk, total - done));
            }
            digest = hash.FinishHex();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = static_cast<double>(total) / 1e6 / seconds;
            std::printf("%s run %d: %.3f s, %.1f MB/s\n", name, run + 1, seconds, rate);
            best = std::max(best, rate);
        }
        std::printf("%s over %zu MiB in chunks of %zu bytes: best %.1f MB/s (digest %s)\n", name, mebibytes, chunk,
                    best, digest.c_str());
    };
    measure(upgrade::kChecksumName, [] { return upgrade::Sha256(); });
    measure("fingerprint", [] { return upgrade::FileFingerprint(); });
    return 0;
}
