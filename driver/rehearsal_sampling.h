// What a rehearsal measures and the names of its scratch folders, apart
// from the rest of the rehearsal: <chrono> cannot be compiled for GBK
// literals (it holds a micro sign), and these texts are ASCII.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace upgrade {

// A fresh random name after `prefix`, one no earlier folder is likely to
// have taken.
std::string RandomFolderName(const std::string& prefix);

// From construction on, the greatest total of the sizes of the regular
// files in a folder, as its listing gives them (no file is opened, which on
// Windows could keep the engine from removing and creating its journal),
// sampled from a thread of its own every 20 ms: the copy,
// the databases as they grow, and the journals, which live only while a
// step's transaction does.
class FolderPeak {
public:
    FolderPeak(platform::FileSystem& files, const std::filesystem::path& folder);
    ~FolderPeak();
    FolderPeak(const FolderPeak&) = delete;
    FolderPeak& operator=(const FolderPeak&) = delete;

    // Samples once more, ends the sampling and gives the peak.
    uint64_t Stop();

private:
    struct Sampling;
    std::unique_ptr<Sampling> sampling_;
};

// The seconds since construction, on a clock that does not jump.
class Stopwatch {
public:
    Stopwatch();
    double Seconds() const;

private:
    int64_t startNanoseconds_;
};

}  // namespace upgrade
