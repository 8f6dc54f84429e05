/*
 * Measures a folder's peak size from a background thread, and makes random names and elapsed
 * times. The FolderPeak constructor starts a thread that lists the folder, keeps the largest total
 * under the mutex and waits. Stop sets the flag, wakes and joins the thread, then returns the
 * peak.
 */
#include "driver/rehearsal_sampling.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace upgrade {
namespace {

constexpr auto kSamplingInterval = std::chrono::milliseconds(20);

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string RandomFolderName(const std::string& prefix) {
    std::random_device device;
    // Mixed with the clock: some systems' random_device repeats itself.
    const auto clock = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const uint64_t bits = ((uint64_t{device()} << 32) | device()) ^ (clock * 0x9E3779B97F4A7C15u);
    // Sixteen zero-padded hex digits and the terminating null: a value of 255 gives
    // 00000000000000ff.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    return prefix + hex;
}

struct FolderPeak::Sampling {
    platform::FileSystem& files;
    std::filesystem::path folder;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    uint64_t peak = 0;
    std::thread thread;

    uint64_t FolderBytes() {
        uint64_t bytes = 0;
        for (const platform::Listing::Entry& entry : files.List(folder).entries) {
            if (entry.kind == platform::EntryStatus::Kind::Regular) bytes += entry.size;
        }
        return bytes;
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // The listing runs unlocked, so that Stop can set the flag meanwhile.
            lock.unlock();
            const uint64_t bytes = FolderBytes();
            lock.lock();
            if (bytes > peak) peak = bytes;
            // Tested after the sample is recorded, so even a FolderPeak stopped at once has one
            // sample.
            if (stopped) return;
            wake.wait_for(lock, kSamplingInterval, [this] { return stopped; });
        }
    }
};

FolderPeak::FolderPeak(platform::FileSystem& files, const std::filesystem::path& folder)
    : sampling_(new Sampling{files, folder, {}, {}, false, 0, {}}) {
    // Started only once Sampling is whole, since Run uses its mutex and flag at once.
    sampling_->thread = std::thread([sampling = sampling_.get()] { sampling->Run(); });
}

FolderPeak::~FolderPeak() { Stop(); }

uint64_t FolderPeak::Stop() {
    {
        const std::lock_guard<std::mutex> lock(sampling_->mutex);
        sampling_->stopped = true;
    }
    sampling_->wake.notify_one();
    // Not joinable on a second call, so the destructor may follow an explicit Stop. After the
    // join, the peak needs no lock.
    if (sampling_->thread.joinable()) sampling_->thread.join();
    return sampling_->peak;
}

Stopwatch::Stopwatch() : startNanoseconds_(SteadyNanoseconds()) {}

double Stopwatch::Seconds() const { return static_cast<double>(SteadyNanoseconds() - startNanoseconds_) / 1e9; }

}  // namespace upgrade
