#include "driver/backup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "chains/common/disk_room.h"
#include "console/console.h"
#include "driver/exit_status.h"
#include "driver/mebibytes.h"
#include "driver/run_checks.h"
#include "driver/upgrade_run.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;

constexpr char kPartial[] = ".partial";
constexpr char kBeforeRestore[] = "-before-restore";
constexpr char kRestoring[] = ".dbupgrade-restore";
// The files beside a database that the engine may still need: a -wal file
// holds committed pages, a -journal a rollback the engine has yet to do.
constexpr const char* kJournals[] = {"-wal", "-journal"};
constexpr size_t kTimeLength = 19;  // 2026-12-18_23-45-23

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The name of a folder the tool made: the time, a counter for a second
// folder within the same second, the before-restore mark, and the mark of a
// set still being made. Gives nothing for any other name.
struct OwnName {
    bool beforeRestore = false;
    bool partial = false;
};
std::optional<OwnName> ReadOwnName(std::string name) {
    OwnName own;
    const auto strip = [&](const std::string& ending) {
        if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) {
            return false;
        }
        name.erase(name.size() - ending.size());
        return true;
    };
    own.partial = strip(kPartial);
    own.beforeRestore = strip(kBeforeRestore);
    if (name.size() < kTimeLength) return std::nullopt;
    for (size_t i = 0; i < kTimeLength; ++i) {
        const char c = name[i];
        const bool wanted = i == 10 ? c == '_'
                            : (i == 4 || i == 7 || i == 13 || i == 16)
                                ? c == '-'
                                : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!wanted) return std::nullopt;
    }
    const std::string counter = name.substr(kTimeLength);
    if (counter.empty()) return own;
    if (counter.size() < 2 || counter[0] != '_') return std::nullopt;
    for (size_t i = 1; i < counter.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(counter[i]))) return std::nullopt;
    }
    return own;
}

// Reads backup.txt of the folder at `path` and checks each file it names for
// its size.
BackupFolder ReadFolder(const fs::path& path, const OwnName& own) {
    BackupFolder folder;
    folder.name = platform::NarrowName(path.filename());
    folder.beforeRestore = own.beforeRestore;
    std::ifstream description(path / kBackupDescription);
    if (!description || own.partial) return folder;
    bool sizesMatch = true;
    for (std::string line; std::getline(description, line);) {
        const auto value = [&](const std::string& key) -> std::optional<std::string> {
            if (line.rfind(key, 0) != 0) return std::nullopt;
            return line.substr(key.size());
        };
        if (auto time = value("time: ")) folder.time = *time;
        if (auto version = value(std::string(kMainDatabaseFile) + " version: ")) folder.mainVersion = *version;
        if (auto version = value(std::string(kArbitrageDatabaseFile) + " version: "))
            folder.arbitrageVersion = *version;
        if (auto file = value("file: ")) {
            const size_t blank = file->rfind(' ');
            if (blank == std::string::npos) return folder;
            const std::string name = file->substr(0, blank);
            const uint64_t size = std::strtoull(file->c_str() + blank + 1, nullptr, 10);
            std::error_code error;
            const uintmax_t actual = fs::file_size(path / name, error);
            if (error || actual != size) sizesMatch = false;
            folder.files.emplace_back(name, size);
            folder.size += size;
        }
    }
    folder.complete = sizesMatch && !folder.time.empty() && !folder.files.empty();
    return folder;
}

// Whether the two files hold the same bytes.
bool SameBytes(const fs::path& first, const fs::path& second) {
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    if (!a || !b) return false;
    std::vector<char> bufferA(1 << 20);
    std::vector<char> bufferB(1 << 20);
    for (;;) {
        a.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        b.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (a.bad() || b.bad() || a.gcount() != b.gcount()) return false;
        if (!std::equal(bufferA.begin(), bufferA.begin() + a.gcount(), bufferB.begin())) return false;
        if (a.eof() || b.eof()) return a.eof() && b.eof();
    }
}

// Copies `from` to `to`, flushes the copy and compares it with `from`; gives
// why it failed, or nothing.
std::string CopyVerified(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    const std::string fromName = platform::NarrowName(from);
    const std::string toName = platform::NarrowName(to);
    if (error) return "cannot copy " + fromName + " to " + toName + ": " + error.message();
    const std::string flush = platform::FlushToDisk(to);
    if (!flush.empty()) return "cannot write " + toName + " to the disk: " + flush;
    if (!SameBytes(from, to)) return "the copy " + toName + " differs from " + fromName;
    return {};
}

// A folder name of this time not yet taken, final or temporary.
std::string NewFolderName(const fs::path& directory, const std::string& ending) {
    std::string time = platform::LocalDateTime();
    std::replace(time.begin(), time.end(), ' ', '_');
    std::replace(time.begin(), time.end(), ':', '-');
    std::string name = time + ending;
    for (int counter = 2; Exists(directory / name) || Exists(directory / (name + kPartial)); ++counter) {
        name = time + "_" + std::to_string(counter) + ending;
    }
    return name;
}

// Makes a set of the database files with the `endings` that are there in a
// temporary folder and renames it to its name; gives the final path, or
// fills `failure`.
std::optional<fs::path> MakeSet(const fs::path& directory, const std::string& name, const std::string& versionLines,
                                const std::vector<std::string>& endings, std::string& failure) {
    std::error_code error;
    fs::create_directories(directory, error);
    const fs::path temporary = directory / (name + kPartial);
    if (error || !fs::create_directory(temporary, error)) {
        failure = "cannot create " + platform::NarrowName(temporary) + (error ? ": " + error.message() : "");
        return std::nullopt;
    }
    std::string description =
        "dbupgrade " DBUPGRADE_VERSION " backup\ntime: " + platform::LocalDateTime() + "\n" + versionLines;
    for (const char* database : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        for (const std::string& ending : endings) {
            const std::string file = database + ending;
            if (!Exists(file)) continue;
            failure = CopyVerified(file, temporary / file);
            if (!failure.empty()) break;
            description += "file: " + file + " " + std::to_string(fs::file_size(temporary / file, error)) + "\n";
        }
        if (!failure.empty()) break;
    }
    if (failure.empty()) {
        const fs::path described = temporary / kBackupDescription;
        std::ofstream(described, std::ios::binary) << description;
        failure = platform::FlushToDisk(described);
        if (failure.empty()) failure = platform::FlushDirectory(temporary);
    }
    if (failure.empty()) {
        fs::rename(temporary, directory / name, error);
        if (error) failure = "cannot rename " + platform::NarrowName(temporary) + ": " + error.message();
    }
    if (failure.empty()) failure = platform::FlushDirectory(directory);
    if (!failure.empty()) {
        fs::remove_all(temporary, error);
        return std::nullopt;
    }
    return directory / name;
}

std::string VersionText(const std::optional<int32_t>& version) {
    return version ? std::to_string(*version) : "none";
}

// Copies `from` beside `database` and moves it over it.
std::string PutBack(const fs::path& from, const std::string& database) {
    const std::string temporary = database + kRestoring;
    std::string failure = CopyVerified(from, temporary);
    if (failure.empty()) failure = platform::MoveOver(temporary, database);
    if (!failure.empty()) {
        std::error_code error;
        fs::remove(temporary, error);
    }
    return failure;
}

int RestoreFailed(const std::string& line) {
    PrintError(line + "\n");
    return kExitBackupFailed;
}

}  // namespace

std::vector<BackupFolder> ListBackups(const std::string& directory) {
    std::vector<BackupFolder> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        if (!entry.is_directory(error)) continue;
        const std::optional<OwnName> own = ReadOwnName(platform::NarrowName(entry.path().filename()));
        if (own) folders.push_back(ReadFolder(entry.path(), *own));
    }
    // The names begin with the time, so that their order is the folders'.
    std::sort(folders.begin(), folders.end(),
              [](const BackupFolder& a, const BackupFolder& b) { return a.name < b.name; });
    return folders;
}

std::optional<BackupFolder> NewestRunBackup(const std::vector<BackupFolder>& folders) {
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (folder->complete && !folder->beforeRestore) return *folder;
    }
    return std::nullopt;
}

std::optional<std::string> MakeBackup(const StoredVersions& versions, const std::string& directory) {
    const std::string lines = std::string(kMainDatabaseFile) + " version: " + VersionText(versions.main) + "\n" +
                              kArbitrageDatabaseFile + " version: " + VersionText(versions.arbitrage) + "\n";
    std::string failure;
    // By now the engine has rolled back any journal a killed run left; a -wal
    // file holds pages the engine counts as the database's.
    const std::optional<fs::path> made =
        MakeSet(directory, NewFolderName(directory, ""), lines, {"", kJournals[0]}, failure);
    if (!made) {
        FlushConsole();
        PrintError("The backup before the upgrade failed: " + failure +
                   ". Nothing was changed: free space or give the rights in the working directory, then run "
                   "dbupgrade again.\n");
        return std::nullopt;
    }
    return made->generic_string();
}

std::vector<std::string> FoldersToPrune(const std::vector<BackupFolder>& folders) {
    std::set<std::string> kept;
    std::set<std::string> versionsSeen;
    size_t newest = 0;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (folder->complete && newest++ < 3) kept.insert(folder->name);
    }
    for (const BackupFolder& folder : folders) {
        if (folder.complete && !folder.beforeRestore && versionsSeen.insert(folder.mainVersion).second) {
            kept.insert(folder.name);
        }
    }
    std::vector<std::string> pruned;
    for (const BackupFolder& folder : folders) {
        // A folder of the final name that is not whole is left for a person
        // to look at; only a set cut off while being made is the tool's
        // leftover.
        const bool leftover = !folder.complete && folder.name.ends_with(kPartial);
        if ((folder.complete && kept.count(folder.name) == 0) || leftover) pruned.push_back(folder.name);
    }
    return pruned;
}

void PruneBackups(const std::string& directory) {
    for (const std::string& name : FoldersToPrune(ListBackups(directory))) {
        std::error_code error;
        fs::remove_all(fs::path(directory) / name, error);
        PrintError("Removed the old backup " + (fs::path(directory) / name).generic_string() +
                   (error ? " in part: " + error.message() : std::string()) + "\n");
    }
}

int Restore(const std::string& folder) {
    const std::string held = HeldDatabaseRefusal();
    if (!held.empty()) {
        PrintError(held + "\n");
        return kExitDatabaseBusy;
    }
    std::optional<BackupFolder> backup;
    fs::path path;
    // The folder as the messages name it: as typed, or within the backups'.
    std::string shown;
    if (folder.empty()) {
        backup = NewestRunBackup(ListBackups());
        if (!backup)
            return RestoreFailed("There is no complete backup in " + std::string(kBackupDirectory) +
                                 ": nothing was changed.");
        path = fs::path(kBackupDirectory) / backup->name;
        shown = std::string(kBackupDirectory) + "/" + backup->name;
    } else {
        // The name as typed, in the code page the system gives the command
        // line in.
        const fs::path typed = platform::SystemPath(folder);
        const bool inBackups = Exists(fs::path(kBackupDirectory) / typed);
        path = inBackups ? fs::path(kBackupDirectory) / typed : typed;
        shown = inBackups ? std::string(kBackupDirectory) + "/" + folder : folder;
        const std::optional<OwnName> own = ReadOwnName(platform::NarrowName(path.filename()));
        if (own && fs::is_directory(path)) backup = ReadFolder(path, *own);
        if (!backup || !backup->complete) {
            return RestoreFailed(folder + " is not a complete backup of dbupgrade: nothing was changed.");
        }
    }

    // The before-restore copy takes the files as they are.
    const uint64_t needed = DatabaseFilesSize() + backup->size + kRoomMargin;
    const std::optional<uint64_t> available = platform::SpaceAvailableFor(kMainDatabaseFile);
    if (available && *available < needed) {
        PrintError("Too little room on the volume of " + platform::WorkingDirectory() + ": the restore needs " +
                   Mebibytes(needed) + " (a copy of the databases as they are, the backup's files and 16.0 MiB), " +
                   Mebibytes(*available) + " are free; free space there and run dbupgrade --restore again.\n");
        return kExitNoRoom;
    }

    std::string failure;
    const std::optional<fs::path> before = MakeSet(
        kBackupDirectory, NewFolderName(kBackupDirectory, kBeforeRestore),
        std::string(kMainDatabaseFile) + " version: not read\n" + kArbitrageDatabaseFile + " version: not read\n",
        {"", kJournals[0], kJournals[1]}, failure);
    if (!before)
        return RestoreFailed("The copy of the databases before the restore failed: " + failure +
                             ". Nothing was changed.");

    const auto holds = [&](const std::string& file) {
        return std::any_of(backup->files.begin(), backup->files.end(),
                           [&](const auto& held) { return held.first == file; });
    };
    for (const char* database : {kMainDatabaseFile, kArbitrageDatabaseFile}) {
        std::error_code error;
        // The engine would apply a journal to the restored file, and would
        // take a -shm file for the index of another -wal file.
        fs::remove(std::string(database) + "-shm", error);
        for (const char* journal : kJournals) {
            const std::string file = std::string(database) + journal;
            if (!holds(file)) fs::remove(file, error);
        }
        for (const std::string& file :
             {std::string(database) + kJournals[0], std::string(database) + kJournals[1], std::string(database)}) {
            if (holds(file)) failure = PutBack(path / file, file);
            if (!failure.empty()) break;
        }
        if (!failure.empty()) break;
    }
    if (!failure.empty()) {
        return RestoreFailed("The restore stopped: " + failure + ". What was there before is in " +
                             before->generic_string() + "; run dbupgrade --restore again to finish it.");
    }
    std::string files;
    for (const auto& [name, size] : backup->files) {
        files += (files.empty() ? "" : ", ") + name + " (" + std::to_string(size) + " bytes)";
    }
    PrintError("Restored the backup " + shown + " of " + backup->time + ": " + files +
               ". The files as they were before the restore are in " + before->generic_string() + ".\n");
    return kExitDone;
}

std::string BackupStatusLines() {
    const std::vector<BackupFolder> folders = ListBackups();
    if (folders.empty()) return {};
    std::string lines = std::string("backups in ") + kBackupDirectory + ":\n";
    for (const BackupFolder& folder : folders) {
        lines += "  " + folder.name;
        if (!folder.complete) {
            lines += ": not complete\n";
            continue;
        }
        lines += ": " + folder.time + ", " + Mebibytes(folder.size);
        lines += folder.beforeRestore ? ", the files before a restore"
                                      : ", versions " + folder.mainVersion + " and " + folder.arbitrageVersion;
        lines += ", complete\n";
    }
    const std::optional<BackupFolder> newest = NewestRunBackup(folders);
    lines +=
        newest ? "dbupgrade --restore takes " + newest->name + "\n" : "dbupgrade --restore finds no backup to take\n";
    return lines;
}

}  // namespace upgrade
