// bench_backup_cost: what the backup's checksums cost a run that ends
// unfinished and the run that continues it, timed on the files of a
// directory through the tool's own RunBackup:
//
//   bench_backup_cost BEFORE AFTER WORK [REPEATS]
//
// BEFORE holds a database pair as a run finds it, AFTER the pair as the run
// leaves it when it stops (the same folder for a run stopped before it
// changed anything); WORK is made afresh for every repeat. Each repeat, as
// main.cpp does it, in WORK:
//   take   with BEFORE's files, a first run's RunBackup and Take: the backup
//          made and verified;
//   ended  with AFTER's files copied over them (not timed), its RunEnded
//          with the exit status of a stopped step: the checksums of the
//          files as the run leaves them, and the record;
//   next   the next run's RunBackup: the record read, the files checksummed
//          again and the set's files checked against backup.txt.
// The next run must find the set still holding (it asks for no backup), or
// the program stops. The least time of each over the repeats (default 5)
// is printed, with the bytes of both pairs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "driver/backup.h"
#include "driver/exit_status.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s BEFORE AFTER WORK [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
    try {
        const fs::path before = fs::absolute(argv[1]);
        const fs::path after = fs::absolute(argv[2]);
        const fs::path work = fs::absolute(argv[3]);
        const auto bytesOf = [](const fs::path& pair) {
            return fs::file_size(pair / "vemradb.dat") + fs::file_size(pair / "VarUruzuvozi.dat");
        };
        const auto copyPair = [&](const fs::path& from) {
            for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) {
                fs::copy_file(from / name, work / name, fs::copy_options::overwrite_existing);
            }
        };
        platform::FileSystem& files = platform::SystemFileSystem();
        double take = 1e300, ended = 1e300, next = 1e300;
        for (int repeat = 0; repeat < std::max(repeats, 1); ++repeat) {
            fs::current_path(work.parent_path());
            fs::remove_all(work);
            fs::create_directories(work);
            copyPair(before);
            fs::current_path(work);

            auto start = std::chrono::steady_clock::now();
            upgrade::RunBackup first(files);
            if (!first.Take({30, std::nullopt})) throw std::runtime_error("the backup failed");
            const double tookTake = Since(start);

            copyPair(after);
            start = std::chrono::steady_clock::now();
            first.RunEnded(upgrade::kExitStepRefused);
            const double tookEnded = Since(start);
            if (!fs::exists(fs::path("dbupgrade-backup") / upgrade::kUnfinishedRecordName)) {
                throw std::runtime_error("the stopped run left no record");
            }

            start = std::chrono::steady_clock::now();
            upgrade::RunBackup second(files);
            const double tookNext = Since(start);
            if (second.BytesNeeded() != 0) throw std::runtime_error("the next run does not find the set holding");

            std::printf("repeat %d: take %.4f s, ended %.4f s, next %.4f s\n", repeat + 1, tookTake, tookEnded,
                        tookNext);
            take = std::min(take, tookTake);
            ended = std::min(ended, tookEnded);
            next = std::min(next, tookNext);
        }
        std::printf("pair before %.1f MiB, after %.1f MiB: least take %.4f s, ended %.4f s, next %.4f s, "
                    "ended + next %.4f s\n",
                    static_cast<double>(bytesOf(before)) / 1048576.0, static_cast<double>(bytesOf(after)) / 1048576.0,
                    take, ended, next, ended + next);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_backup_cost: %s\n", error.what());
        return 1;
    }
    return 0;
}
