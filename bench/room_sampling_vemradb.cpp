// For benchmarks only: a database library that forwards every call to the
// stand-in and measures the disk use of the run in its working directory:
// the bytes allocated to every file in the directory tree (the databases,
// their journals, the backup folder, the log), summed before and after every
// Execute and Query and, from a thread of its own, every 200 microseconds,
// so that the journal of a big step, which lives only while the step's
// transaction does, is caught at its largest. Put beside a copy of the tool,
// it is bound in place of the stand-in. BENCH_ROOM_REPORT names the report
// (outside the directory), written again whenever a connection closes and
// when the process ends:
//
//   start BYTES            the tree when the library was first asked for a connection
//   peak BYTES STEP        the largest sum seen, and the step then under way
//   needed BYTES STEP      the least room, beyond start, with which the run
//                          goes through: the peak, or more where the run's own
//                          check asks for it (before each step, the larger
//                          database file and 16 MiB free; after a refused
//                          statement, 16 MiB); for the check before a step,
//                          STEP is the one before it
//   step STEP BYTES        per transaction: the largest sum seen from its
//                          Begin to the end of its Commit
//
// A step is named by the file its transaction wrote and the version its
// progress record stored ("VarUruzuvozi.dat 33" for arbitrage step 32).
//
// With BENCH_KILL_AFTER naming a step so, the process raises SIGKILL as soon
// as that step has committed, as a power cut would: the files are then those
// of a client at that version, for a run measured from there.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/forwarding_library.h"

namespace {

namespace fs = std::filesystem;

// The bytes the volume gives the files of the tree: a file's blocks, not
// its length.
uint64_t TreeBytes() {
    uint64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
        struct stat status {};
        if (lstat(entry->path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            total += static_cast<uint64_t>(status.st_blocks) * 512;
        }
    }
    return total;
}

class Sampler {
public:
    Sampler() : start_(TreeBytes()), poller_([this] { Poll(); }) {}
    ~Sampler() {
        stopping_ = true;
        poller_.join();
        Write();
    }

    void Sample() {
        const uint64_t bytes = TreeBytes();
        std::lock_guard lock(mutex_);
        if (bytes > peak_) {
            peak_ = bytes;
            peakStep_ = step_;
        }
        if (bytes > needed_) {
            needed_ = bytes;
            neededStep_ = step_;
        }
        if (inTransaction_ && bytes > stepPeak_) stepPeak_ = bytes;
    }

    // The run's own room check came just before: it asked for `asked` bytes
    // free beyond what the tree holds now.
    void Asked(uint64_t asked) {
        const uint64_t bytes = TreeBytes() + asked;
        std::lock_guard lock(mutex_);
        if (bytes > needed_) {
            needed_ = bytes;
            neededStep_ = step_;
        }
    }

    void Began(const void* connection) {
        std::lock_guard lock(mutex_);
        inTransaction_ = connection;
        stepPeak_ = 0;
        step_ = "(unnamed)";
    }
    // `record`: the progress record's statement, which names the step.
    void Named(const std::string& database, const std::string& record) {
        std::lock_guard lock(mutex_);
        const size_t equals = record.find('=');
        std::string version = equals == std::string::npos ? record : record.substr(equals + 1);
        version = version.substr(0, version.find_first_of(" ;"));
        step_ = database + " " + version;
    }
    // A step that writes both files ends with the commit of the connection
    // that began it; gives the step's name then.
    std::optional<std::string> Ended(const void* connection) {
        std::lock_guard lock(mutex_);
        if (inTransaction_ != connection) return std::nullopt;
        steps_.emplace_back(step_, stepPeak_);
        inTransaction_ = nullptr;
        return step_;
    }

    void Write() {
        const char* path = std::getenv("BENCH_ROOM_REPORT");
        if (path == nullptr) return;
        std::lock_guard lock(mutex_);
        FILE* report = std::fopen(path, "w");
        if (report == nullptr) return;
        std::fprintf(report, "start %llu\npeak %llu %s\nneeded %llu %s\n", static_cast<unsigned long long>(start_),
                     static_cast<unsigned long long>(peak_), peakStep_.c_str(),
                     static_cast<unsigned long long>(needed_), neededStep_.c_str());
        for (const auto& [step, bytes] : steps_) {
            std::fprintf(report, "step %s %llu\n", step.c_str(), static_cast<unsigned long long>(bytes));
        }
        std::fclose(report);
    }

private:
    void Poll() {
        while (!stopping_) {
            Sample();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::mutex mutex_;
    uint64_t start_;
    uint64_t peak_ = 0;
    std::string peakStep_ = "(before the first step)";
    uint64_t needed_ = 0;
    std::string neededStep_ = "(before the first step)";
    std::string step_ = "(outside a step)";
    const void* inTransaction_ = nullptr;
    uint64_t stepPeak_ = 0;
    std::vector<std::pair<std::string, uint64_t>> steps_;
    std::atomic<bool> stopping_ = false;
    std::thread poller_;
};

Sampler& TheSampler() {
    static Sampler sampler;
    return sampler;
}

bool StartsWith(const char* text, const char* prefix) {
    return text != nullptr && std::string_view(text).rfind(prefix, 0) == 0;
}

// As the run's room check asks for it (chains/common/disk_room.h).
constexpr uint64_t kRoomMargin = uint64_t{16} << 20;

uint64_t LargerDatabase() {
    uint64_t larger = 0;
    for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        std::error_code missing;
        const uintmax_t size = fs::file_size(file, missing);
        if (!missing && size > larger) larger = size;
    }
    return larger;
}

class SamplingConnection final : public forwarding::ForwardingConnection {
public:
    explicit SamplingConnection(DbConnection* standIn) : ForwardingConnection(standIn) {}

    int Open(const char* fileName, int mode, int flags) override {
        database_ = fileName != nullptr ? fileName : "";
        return ForwardingConnection::Open(fileName, mode, flags);
    }
    int Execute(const char* statement) override {
        // Inside a transaction, "Begin Transaction;" is the run's probe after
        // a refused statement, not a step's start.
        const bool begins = StartsWith(statement, "Begin Transaction") && !open_;
        if (begins) {
            TheSampler().Asked(LargerDatabase() + kRoomMargin);
            TheSampler().Began(this);
        }
        if (StartsWith(statement, "update verinfo set dbversion=") || StartsWith(statement, "update verInfo set ver=")) {
            TheSampler().Named(database_, statement);
        }
        TheSampler().Sample();
        const int result = ForwardingConnection::Execute(statement);
        TheSampler().Sample();
        if (result != 0) TheSampler().Asked(kRoomMargin);
        if (begins && result == 0) open_ = true;
        if ((StartsWith(statement, "Commit Transaction") || StartsWith(statement, "Rollback")) && result == 0) {
            open_ = false;
            static const char* const killAfter = std::getenv("BENCH_KILL_AFTER");
            const std::optional<std::string> ended = TheSampler().Ended(this);
            if (killAfter != nullptr && ended == killAfter) raise(SIGKILL);
        }
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        TheSampler().Sample();
        const int result = ForwardingConnection::Query(statement, cursor);
        TheSampler().Sample();
        if (result != 0) TheSampler().Asked(kRoomMargin);
        return result;
    }
    void Close() override {
        ForwardingConnection::Close();
        TheSampler().Write();
    }

private:
    ~SamplingConnection() override = default;

    std::string database_;
    bool open_ = false;  // in a transaction this connection began
};

}  // namespace

VEMRADB_EXPORT DbConnection* CreateVemraDB() {
    TheSampler();
    DbConnection* standIn = forwarding::StandInConnection();
    if (standIn == nullptr) return nullptr;
    return new (std::nothrow) SamplingConnection(standIn);
}
