// The backup folders as the tool finds them, without opening a database
// file: only its own names, complete only with backup.txt and every file of
// its size; what a bare --restore takes; and which folders a run that went
// well removes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/backup.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;

// A folder with a backup.txt naming vemradb.dat of `described` bytes, which
// holds `held` bytes.
void MakeFolder(const fs::path& folder, size_t described, size_t held, const std::string& mainVersion = "30") {
    fs::create_directories(folder);
    std::ofstream(folder / "vemradb.dat", std::ios::binary) << std::string(held, 'x');
    std::ofstream(folder / "backup.txt", std::ios::binary)
        << "dbupgrade 1.0.0 backup\ntime: 2026-12-18 23:45:23\nvemradb.dat version: " << mainVersion
        << "\nVarUruzuvozi.dat version: none\nfile: vemradb.dat " << described << "\n";
}

TEST(BackupFoldersTest, ListsTheToolsOwnFoldersOldestFirstAndTellsTheWholeOnes) {
    const testing_db::ScratchDirectory dir;
    MakeFolder(dir / "2026-12-18_23-45-23", 5, 5);
    MakeFolder(dir / "2026-12-18_23-45-23_2", 5, 4);
    MakeFolder(dir / "2026-12-19_08-00-00.partial", 5, 5);
    MakeFolder(dir / "2026-12-19_09-00-00-before-restore", 3, 3);
    MakeFolder(dir / "notes", 5, 5);
    MakeFolder(dir / "2026-12-1X_09-00-00", 5, 5);
    fs::create_directories(dir / "2026-12-20_10-00-00");  // no backup.txt

    struct Expected {
        const char* name;
        bool complete;
        bool beforeRestore;
    };
    const Expected expected[] = {
        {"2026-12-18_23-45-23", true, false},
        {"2026-12-18_23-45-23_2", false, false},
        {"2026-12-19_08-00-00.partial", false, false},
        {"2026-12-19_09-00-00-before-restore", true, true},
        {"2026-12-20_10-00-00", false, false},
    };
    const std::vector<upgrade::BackupFolder> folders = upgrade::ListBackups(dir.path().string());
    ASSERT_EQ(folders.size(), std::size(expected));
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i].name, expected[i].name);
        EXPECT_EQ(folders[i].complete, expected[i].complete) << folders[i].name;
        EXPECT_EQ(folders[i].beforeRestore, expected[i].beforeRestore) << folders[i].name;
    }
    EXPECT_EQ(folders[0].mainVersion, "30");
    EXPECT_EQ(folders[0].arbitrageVersion, "none");
    EXPECT_EQ(folders[0].size, 5u);
    // The before-restore folder is newer, but a bare --restore never takes it.
    ASSERT_TRUE(upgrade::NewestRunBackup(folders));
    EXPECT_EQ(upgrade::NewestRunBackup(folders)->name, "2026-12-18_23-45-23");
}

TEST(BackupFoldersTest, KeepsTheNewestThreeAndTheFirstOfEachMainVersion) {
    struct Folder {
        const char* name;
        bool complete;
        bool beforeRestore;
        const char* mainVersion;
    };
    struct Case {
        std::vector<Folder> folders;  // oldest first
        std::vector<std::string> pruned;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"a", true, false, "30"}, {"b", true, false, "201"}, {"c", true, false, "201"}}, {}},
        // The fourth removes the oldest but the first of each version.
        {{{"a", true, false, "30"}, {"b", true, false, "41"}, {"c", true, false, "41"}, {"d", true, false, "41"}},
         {}},
        {{{"a", true, false, "30"}, {"b", true, false, "41"}, {"c", true, false, "41"}, {"d", true, false, "41"},
          {"e", true, false, "41"}, {"f", true, false, "201"}},
         {"c"}},
        {{{"a", true, false, "30"}, {"b", true, false, "30"}, {"c", true, false, "30"}, {"d", true, false, "30"},
          {"e", true, false, "30"}},
         {"b"}},
        // A before-restore folder counts toward the three and keeps no version.
        {{{"a", true, false, "30"}, {"b", true, false, "30"}, {"c", true, false, "201"},
          {"d-before-restore", true, true, ""}, {"e", true, false, "201"}},
         {"b"}},
        // A set cut off while being made goes; a whole-named folder that is
        // not whole stays for a person to look at.
        {{{"a.partial", false, false, ""}, {"b", false, false, ""}, {"c", true, false, "30"}}, {"a.partial"}},
    };
    for (const Case& c : cases) {
        std::vector<upgrade::BackupFolder> folders;
        for (const Folder& folder : c.folders) {
            upgrade::BackupFolder listed;
            listed.name = folder.name;
            listed.complete = folder.complete;
            listed.beforeRestore = folder.beforeRestore;
            listed.mainVersion = folder.mainVersion;
            folders.push_back(listed);
        }
        EXPECT_EQ(upgrade::FoldersToPrune(folders), c.pruned) << c.folders.size();
    }
}

}  // namespace
