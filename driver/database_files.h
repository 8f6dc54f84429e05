// The client's two database files in the working directory, the files the
// engine keeps beside them, and what a run reads of them before it starts.
#pragma once

#include <cstdint>
#include <optional>

namespace upgrade {

inline constexpr const char kMainDatabaseFile[] = "vemradb.dat";
inline constexpr const char kArbitrageDatabaseFile[] = "VarUruzuvozi.dat";

// Both, main first: the order of every report and backup.
inline constexpr const char* kDatabaseFiles[] = {kMainDatabaseFile, kArbitrageDatabaseFile};

// The files beside a database that belong to it: a -wal file holds
// committed pages, a -journal a rollback the engine has yet to do, a -shm
// file the index of the -wal file.
inline constexpr const char* kJournalEndings[] = {"-wal", "-journal", "-shm"};

// The stored versions a run read before its first write; nothing for a
// database without a readable version.
struct StoredVersions {
    std::optional<int64_t> main;
    std::optional<int64_t> arbitrage;
};

// The sizes of the run's files as they are before the run; a missing file is
// 0. A -wal file holds pages of its database that the engine writes back in
// there.
struct RunFiles {
    uint64_t main = 0;
    uint64_t mainWal = 0;
    uint64_t arbitrage = 0;
    uint64_t arbitrageWal = 0;
};

// The sizes in the working directory now.
RunFiles RunFileSizes();

// The size of `file` in the working directory; 0 when there is none.
uint64_t DatabaseFileSize(const char* file);

}  // namespace upgrade
