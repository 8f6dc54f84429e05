// A backup set: one folder of dbupgrade-backup/ holding copies of the
// database files and backup.txt, its record: for every file its size and
// SHA-256 checksum, each database that was absent, a sequence number one
// above the highest in the folder, and the time in UTC beside local time. A
// set is made under a temporary name and renamed once every file is copied,
// read back and the record written and flushed, so that a folder of the
// final name is always whole. Sets made before checksums were recorded
// (sizes only, no sequence) are "unverified".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {

inline constexpr char kBackupDirectory[] = "dbupgrade-backup";
inline constexpr char kSetRecordName[] = "backup.txt";
inline constexpr char kPartialEnding[] = ".partial";
inline constexpr char kBeforeRestoreEnding[] = "-before-restore";
// What a set may hold of each database: the file, and the journals the
// engine needs beside it; in the order they are put back.
inline constexpr const char* kSetEndings[] = {"", "-wal", "-journal"};

struct SetRecord {
    struct File {
        std::string name;  // as in the working directory: "vemradb.dat-wal"
        uint64_t size = 0;
        std::string checksum;  // empty in an unverified set
    };
    bool verified = true;    // false for a record of sizes only
    uint64_t sequence = 0;   // 0 in an unverified set
    std::string localTime;   // "2027-01-04 05:43:06"
    std::string utcTime;     // "2027-01-04T05:43:06Z"; empty in an unverified set
    std::string mainVersion;       // "30", "none" or "not read"
    std::string arbitrageVersion;  // the same
    std::vector<File> files;
    std::vector<std::string> absent;  // databases that were not there
};

// The text of backup.txt, its lines ended with `lineEnd`.
std::string FormatSetRecord(const SetRecord& record, std::string_view lineEnd = platform::kLineEnd);

// The record in `text`, its lines ended with LF or CR LF; nothing for a
// text that is torn, foreign or not consistent (a file named twice, a
// database both held and absent, a checksum that is not 64 hexadecimal
// digits).
std::optional<SetRecord> ParseSetRecord(std::string_view text);

struct BackupSet {
    enum class State {
        Sound,       // a verified record whose files are all there at their sizes
        Unverified,  // a record of sizes only, its files there at their sizes
        Damaged,     // a file missing, of another size, not a regular file, or of another checksum
        Incomplete,  // no readable record: a set cut off while being made, or a stranger's
    };
    std::string name;  // the folder's name
    bool beforeRestore = false;
    bool partial = false;  // a temporary name of a set being made
    State state = State::Incomplete;
    std::string damage;  // for Damaged: the file and what is wrong with it
    SetRecord record;
    uint64_t size = 0;  // of the files the record names
};

// The folders of the tool's naming that are real directories of
// `directory`, in the order of their making: unverified sets by their time,
// then the others by sequence number. Only sizes are checked.
std::vector<BackupSet> ListSets(platform::FileSystem& files,
                                const std::filesystem::path& directory = kBackupDirectory);

// Reads every file of `set` through and checks it against the record; marks
// the set Damaged, naming the first file that does not match.
void VerifyChecksums(platform::FileSystem& files, const std::filesystem::path& directory, BackupSet& set);

// The newest sound set made by a run, not by a restore: what a bare
// --restore takes; null when there is none.
const BackupSet* NewestRunBackup(const std::vector<BackupSet>& sets);

// Whether the sets hold the same files with the same checksums.
bool SameContents(const BackupSet& first, const BackupSet& second);

// The refusal when `directory` is there and is not a real directory owned by
// the user running the tool or the owner of the working directory; empty
// otherwise.
std::string BackupDirectoryRefusal(platform::FileSystem& files,
                                   const std::filesystem::path& directory = kBackupDirectory);

// Removes a set's regular files, then its folder, which stays when it
// holds anything else; the failure of the folder's removal.
std::string RemoveSet(platform::FileSystem& files, const std::filesystem::path& folder);

// A file to copy into a set: its name in the set and where its bytes are.
struct SetSource {
    std::string name;
    std::filesystem::path file;
};

struct MadeSet {
    std::filesystem::path path;  // the set's folder
    std::string name;
    SetRecord record;
    std::string failure;  // what went wrong; the temporary folder is removed then
};

// Makes a set of `sources` (`absent` the databases not there) in
// `directory`, created 0700 when missing; `record` gives the versions, the
// rest of it is filled in.
MadeSet MakeSet(platform::FileSystem& files, const std::filesystem::path& directory, bool beforeRestore,
                const std::vector<SetSource>& sources, const std::vector<std::string>& absent, SetRecord record);

}  // namespace upgrade
