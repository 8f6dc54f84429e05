// A run's backup and a restore killed at each of their file operations, in
// the process through the faulty seam, over a main database of several
// read pieces, so that kills fall between the pieces of a copy as well as
// between files: afterwards every set that --status lists as verified, and
// so that --restore or a continuing run may take, holds the whole pair it
// was made of; --restore either puts that pair back or refuses; and the next
// command, a run's backup and its retention, leaves no folder cut off behind.
// (What the pair itself is after a cut is tested in backup_cut_off_test.cpp
// and interrupted_restore_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/backup.h"
#include "driver/exit_status.h"
#include "driver/interrupted_restore.h"
#include "driver/restore.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/captured_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr char kBackups[] = "dbupgrade-backup";

// The regular files of a directory by name, backup.txt left out.
using Files = std::map<std::string, std::string>;
Files FilesIn(const fs::path& directory) {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "backup.txt") files[name] = reliability::ReadBytes(entry.path());
    }
    return files;
}

Files PairIn(const fs::path& directory) {
    return {{kMainFile, reliability::ReadBytes(directory / kMainFile)},
            {kArbitrageFile, reliability::ReadBytes(directory / kArbitrageFile)}};
}

// The sample pair with `mebibytes` more in the main database, in a table of
// its own that no step touches: the copy reads and writes it in one piece
// for each MiB begun.
void BuildLargePair(const fs::path& directory, int mebibytes) {
    testing_db::BuildSampleDatabases(directory);
    testing_db::SqliteFile(directory / kMainFile, SQLITE_OPEN_READWRITE)
        .Execute("create table padding(bytes); insert into padding values(randomblob(" +
                 std::to_string(mebibytes << 20) + "));");
}

// What the working directory's backups show after a cut at `where`, checked
// against the pairs a whole set can hold: a folder of a set's final name is
// listed as verified and holds one of them, one cut off is said to be; then
// the next run's backup and retention leave no folder cut off.
void CheckTheBackupsLeft(const std::string& where, const std::vector<Files>& pairs) {
    platform::FileSystem& system = platform::SystemFileSystem();
    const std::string status = upgrade::BackupStatusLines(system);
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ")) continue;
        const std::string name = line.substr(2, line.find(':') - 2);
        if (name.ends_with(".partial")) {
            EXPECT_TRUE(line.ends_with(": not complete (cut off while being made)")) << where << ": " << line;
            continue;
        }
        EXPECT_TRUE(line.ends_with(", verified")) << where << ": " << line;
        const Files held = FilesIn(fs::path(kBackups) / name);
        EXPECT_TRUE(std::find(pairs.begin(), pairs.end(), held) != pairs.end())
            << where << ": " << name << " does not hold a whole pair";
    }
    const testing_db::CapturedConsole console;
    upgrade::RunBackup next(system);
    const std::optional<std::string> taken = next.Take({30, std::nullopt});
    ASSERT_TRUE(taken.has_value()) << where << ": " << console.errors;
    upgrade::PruneBackups(system);
    for (const std::string& name : reliability::EntryNames(kBackups)) {
        EXPECT_FALSE(name.ends_with(".partial")) << where << ": " << name << " left after the next run";
    }
}

TEST(KilledBackupTest, LeavesNoFolderTakenForAWholeBackup) {
    const ScratchDirectory pristine;
    BuildLargePair(pristine.path(), 3);
    const Files pair = PairIn(pristine.path());
    uint64_t cutOffs = 0;
    size_t midCopy = 0;
    for (uint64_t operation = 1;; ++operation) {
        const std::string where = "killed at operation " + std::to_string(operation);
        const ScratchDirectory scratch;
        const fs::path client = scratch / "client";
        fs::copy(pristine.path(), client);
        const reliability::InDirectory in(client);
        {
            testing_db::FaultyFileSystem files(scratch / "stash");
            files.KillAt(operation);
            {
                const testing_db::CapturedConsole console;
                upgrade::RunBackup backup(files);
                backup.Take({30, std::nullopt});
            }
            if (!files.Killed()) break;
            ++cutOffs;
            const std::string& cut = files.Log()[operation - 1];
            if (cut.starts_with("Write ") || cut.starts_with("Read ")) ++midCopy;
        }
        EXPECT_EQ(PairIn(client), pair) << where;
        {
            // A whole set, when the kill came after it had its name, is the
            // pair as it was.
            const testing_db::CapturedConsole console;
            const upgrade::ExitStatus restored = upgrade::Restore(platform::SystemFileSystem(), "");
            EXPECT_TRUE(restored == upgrade::kExitDone || restored == upgrade::kExitBackupFailed)
                << where << ": " << console.errors;
        }
        EXPECT_EQ(PairIn(client), pair) << where;
        CheckTheBackupsLeft(where, {pair});
    }
    EXPECT_GT(midCopy, 8u);
    std::cout << "killed at each of " << cutOffs << " operations, " << midCopy << " of them in a copy\n";
}

// The restore's before-restore set is made as a run's backup is: a restore
// killed at each of its operations leaves no set listed as verified that is
// not whole, and once the next command has finished or cleared the restore,
// the next run's backup leaves nothing cut off.
TEST(KilledRestoreTest, LeavesNoFolderTakenForAWholeBackup) {
    const ScratchDirectory prepared;
    BuildLargePair(prepared.path(), 1);
    const Files backedUp = PairIn(prepared.path());
    {
        const reliability::InDirectory in(prepared.path());
        const testing_db::CapturedConsole console;
        upgrade::RunBackup backup(platform::SystemFileSystem());
        ASSERT_TRUE(backup.Take({30, std::nullopt}).has_value()) << console.errors;
    }
    testing_db::SqliteFile(prepared / kMainFile, SQLITE_OPEN_READWRITE)
        .Execute("insert into padding values(randomblob(4096));");
    const Files changed = PairIn(prepared.path());
    ASSERT_NE(changed, backedUp);

    uint64_t cutOffs = 0;
    for (uint64_t operation = 1;; ++operation) {
        const std::string where = "killed at operation " + std::to_string(operation);
        const ScratchDirectory scratch;
        const fs::path client = scratch / "client";
        fs::copy(prepared.path(), client, fs::copy_options::recursive);
        const reliability::InDirectory in(client);
        {
            testing_db::FaultyFileSystem files(scratch / "stash");
            files.KillAt(operation);
            const testing_db::CapturedConsole console;
            upgrade::Restore(files, "");
            if (!files.Killed()) break;
        }
        ++cutOffs;
        {
            const testing_db::CapturedConsole console;
            EXPECT_EQ(upgrade::FinishInterruptedRestore(platform::SystemFileSystem()), upgrade::kExitDone)
                << where << ": " << console.errors;
        }
        const Files now = PairIn(client);
        EXPECT_TRUE(now == backedUp || now == changed) << where;
        CheckTheBackupsLeft(where, {backedUp, changed});
    }
    EXPECT_GT(cutOffs, 20u);
    std::cout << "killed at each of " << cutOffs << " operations\n";
}

}  // namespace
