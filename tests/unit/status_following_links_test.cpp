// The seam's two statuses of one name: Status tells of the entry itself,
// StatusFollowingLinks of what a chain of links ends at, as the engine finds
// the file it opens; the checks before a run and the room estimate rely on
// the second, the backup and the restore on the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

struct Case {
    const char* name;
    std::function<void(const fs::path& directory)> make;  // makes "entry" in the directory
    Kind itself;
    Kind followed;
    uint64_t followedSize;
};

void WriteFile(const fs::path& file, size_t size) { std::ofstream(file, std::ios::binary) << std::string(size, 'x'); }

const Case kCases[] = {
    {"Missing", [](const fs::path&) {}, Kind::Missing, Kind::Missing, 0},
    {"RegularFile", [](const fs::path& d) { WriteFile(d / "entry", 5); }, Kind::Regular, Kind::Regular, 5},
    {"Directory", [](const fs::path& d) { fs::create_directory(d / "entry"); }, Kind::Directory, Kind::Directory,
     0},
    {"LinkToAFile",
     [](const fs::path& d) {
         WriteFile(d / "target", 7);
         fs::create_symlink("target", d / "entry");
     },
     Kind::Link, Kind::Regular, 7},
    {"ChainOfLinks",
     [](const fs::path& d) {
         WriteFile(d / "target", 9);
         fs::create_symlink("target", d / "middle");
         fs::create_symlink("middle", d / "entry");
     },
     Kind::Link, Kind::Regular, 9},
    {"LinkToADirectory",
     [](const fs::path& d) {
         fs::create_directory(d / "target");
         fs::create_symlink("target", d / "entry");
     },
     Kind::Link, Kind::Directory, 0},
    {"BrokenLink", [](const fs::path& d) { fs::create_symlink("nowhere", d / "entry"); }, Kind::Link, Kind::Missing,
     0},
};

TEST(StatusFollowingLinksTest, TellsOfWhatTheChainEndsAtAndStatusOfTheEntryItself) {
    platform::FileSystem& files = platform::SystemFileSystem();
    for (const Case& c : kCases) {
        const testing_db::ScratchDirectory directory;
        c.make(directory.path());
        const fs::path entry = directory / "entry";
        EXPECT_EQ(files.Status(entry).kind, c.itself) << c.name;
        const platform::EntryStatus followed = files.StatusFollowingLinks(entry);
        EXPECT_EQ(followed.kind, c.followed) << c.name;
        if (c.followed == Kind::Regular) {
            EXPECT_EQ(followed.size, c.followedSize) << c.name;
        }
    }
}

}  // namespace
