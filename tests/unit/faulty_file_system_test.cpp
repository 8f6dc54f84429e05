// The test form of the file seam: what a power cut keeps of the changes made
// through it, and calls failed or cut off by a kill.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "tests/support/faulty_file_system.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using testing_db::FaultyFileSystem;

// Every entry below `directory`: a file with its bytes, a directory as
// "name/".
std::map<std::string, std::string> Contents(const fs::path& directory) {
    // A sorted map makes the comparison independent of the order in which the iterator visits the
    // entries.
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        // The name is relative and written with forward slashes, so a file in a subdirectory is
        // "sub/new" on every platform, as the expected tables spell it.
        const std::string name = entry.path().lexically_relative(directory).generic_string();
        if (entry.is_directory()) {
            contents[name + "/"] = "";
        } else {
            // Binary mode keeps the bytes as they are on disk; text mode could translate line
            // ends.
            std::ifstream in(entry.path(), std::ios::binary);
            contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return contents;
}

// A disk of one file, "old", as it was before the run, and the steps of a run
// through the seam, each expected to work.
class Disk {
public:
    // The stash lies beside the root, not in it, so nothing the seam keeps there can turn up in
    // Contents(root()). "old" is written with a plain stream and not through the seam: it belongs
    // to the state before the run and takes no operation number, so the first call a test makes is
    // number 1.
    explicit Disk(const testing_db::ScratchDirectory& scratch)
        : root_(scratch / "disk"), files_(scratch / "stash") {
        fs::create_directory(root_);
        std::ofstream(root_ / "old", std::ios::binary) << "before";
    }

    FaultyFileSystem& files() { return files_; }
    const fs::path& root() const { return root_; }

    // A new file with `bytes`, flushed after the first `flushed` of them.
    void Create(const std::string& name, const std::string& bytes, size_t flushed) {
        // The ASSERT macros return from this helper only, not from the test that called it; the
        // caller has to ask HasFatalFailure() before it goes on.
        const platform::Opened opened = files_.CreateNew(root_ / name, 0644);
        ASSERT_EQ(opened.failure, "") << name;
        // Calls of the seam give the failure as text, with "" for success. The write is split at
        // `flushed`: "data+tail" with 4 writes "data", flushes, then writes "+tail". With 0 this
        // write is empty and the flush is left out, so no byte of the file is ever flushed.
        ASSERT_EQ(files_.Write(opened.handle, bytes.data(), flushed), "");
        if (flushed > 0) {
            ASSERT_EQ(files_.Flush(opened.handle), "");
        }
        ASSERT_EQ(files_.Write(opened.handle, bytes.data() + flushed, bytes.size() - flushed), "");
        ASSERT_EQ(files_.Close(opened.handle), "");
    }
    // With the default name, root_ / "" still names the root directory itself.
    void FlushDirectory(const std::string& name = "") { ASSERT_EQ(files_.FlushDirectory(root_ / name), ""); }
    void CreateDirectory(const std::string& name) { ASSERT_EQ(files_.CreateDirectory(root_ / name, 0755), ""); }
    void Rename(const std::string& from, const std::string& to) {
        ASSERT_EQ(files_.Rename(root_ / from, root_ / to), "");
    }
    void Replace(const std::string& replacement, const std::string& replaced) {
        ASSERT_EQ(files_.Replace(root_ / replacement, root_ / replaced), "");
    }
    void Remove(const std::string& name) { ASSERT_EQ(files_.Remove(root_ / name), ""); }

private:
    fs::path root_;
    FaultyFileSystem files_;
};

// Each case runs its steps on a fresh disk, cuts the power and compares the whole tree with
// `after`. Together the cases hold two rules: a file's bytes last up to its own flush, and a name
// made, moved or removed lasts only once its directory is flushed.
TEST(FaultyFileSystemTest, PowerCutKeepsWhatWasFlushed) {
    struct Case {
        const char* what;
        std::function<void(Disk&)> run;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"file flushed, its directory not", [](Disk& d) { d.Create("new", "data", 4); }, {{"old", "before"}}},
        {"file and directory flushed",
         [](Disk& d) {
             d.Create("new", "data", 4);
             d.FlushDirectory();
         },
         {{"old", "before"}, {"new", "data"}}},
        {"never flushed, directory flushed",
         [](Disk& d) {
             // The flushed directory keeps the name, but no byte of the file was flushed, so an
             // empty "new" is expected.
             d.Create("new", "data", 0);
             d.FlushDirectory();
         },
         {{"old", "before"}, {"new", ""}}},
        {"tail after the flush",
         [](Disk& d) {
             d.Create("new", "data+tail", 4);
             d.FlushDirectory();
         },
         {{"old", "before"}, {"new", "data"}}},
        {"rename over a file, not flushed",
         [](Disk& d) {
             d.Create("new", "data", 4);
             d.FlushDirectory();
             // The root was flushed before the rename and not after it, so both names come back
             // with their own bytes.
             d.Rename("new", "old");
         },
         {{"old", "before"}, {"new", "data"}}},
        {"replace, not flushed",
         [](Disk& d) {
             d.Create("new", "data", 4);
             d.FlushDirectory();
             d.Replace("new", "old");
         },
         {{"old", "before"}, {"new", "data"}}},
        {"rename over a file, flushed",
         [](Disk& d) {
             d.Create("new", "data", 4);
             d.FlushDirectory();
             d.Rename("new", "old");
             d.FlushDirectory();
         },
         {{"old", "data"}}},
        {"rename into another directory, only the target's flushed",
         [](Disk& d) {
             d.CreateDirectory("sub");
             d.FlushDirectory();
             // Flushing "sub" alone does not keep the move: the file is expected once, under its
             // old name in the root, and "sub" stays empty.
             d.Rename("old", "sub/old");
             d.FlushDirectory("sub");
         },
         {{"old", "before"}, {"sub/", ""}}},
        {"removal, not flushed", [](Disk& d) { d.Remove("old"); }, {{"old", "before"}}},
        {"removal, flushed",
         [](Disk& d) {
             d.Remove("old");
             d.FlushDirectory();
         },
         {}},
        {"directory with a flushed file, the parent not flushed",
         [](Disk& d) {
             d.CreateDirectory("sub");
             d.Create("sub/new", "data", 4);
             // The file and its entry in "sub" are flushed, but the root's entry for "sub" is not,
             // so the whole subtree goes.
             d.FlushDirectory("sub");
         },
         {{"old", "before"}}},
        {"directory renamed and flushed, its new file's entry not",
         [](Disk& d) {
             d.CreateDirectory("partial");
             d.FlushDirectory();
             d.Create("partial/new", "data", 4);
             // The last flush of the root keeps the new name "done", but the entry "new" was never
             // flushed in its own directory, so "done/" comes back empty.
             d.Rename("partial", "done");
             d.FlushDirectory();
         },
         {{"old", "before"}, {"done/", ""}}},
        {"written file renamed, all flushed but its tail",
         [](Disk& d) {
             d.Create("new", "data+tail", 4);
             // Flushed bytes belong to the file and not to its name: "data", flushed while the
             // file was "new", is what "old" holds afterwards, without the tail.
             d.Rename("new", "old");
             d.FlushDirectory();
         },
         {{"old", "data"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_db::ScratchDirectory scratch;
        Disk disk(scratch);
        c.run(disk);
        // A step that failed has returned only from its helper; comparing the disk after a
        // half-done run would add misleading failures.
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(disk.files().PowerCut(), "");
        EXPECT_EQ(Contents(disk.root()), c.after);
    }
}

TEST(FaultyFileSystemTest, KillStopsEveryCallFromItsNumberOn) {
    testing_db::ScratchDirectory scratch;
    Disk disk(scratch);
    FaultyFileSystem& files = disk.files();
    // Calls count from 1: CreateNew is 1, Write is 2, and Flush is the first one killed.
    files.KillAt(3);
    const platform::Opened opened = files.CreateNew(disk.root() / "new", 0644);
    ASSERT_EQ(opened.failure, "");
    EXPECT_EQ(files.Write(opened.handle, "data", 4), "");
    EXPECT_EQ(files.Flush(opened.handle), "killed");
    EXPECT_EQ(files.Close(opened.handle), "killed");
    EXPECT_EQ(files.Rename(disk.root() / "new", disk.root() / "old"), "killed");
    // "old" is still on the disk, but a killed process can learn nothing, so the answer is
    // Missing.
    EXPECT_EQ(files.Status(disk.root() / "old").kind, platform::EntryStatus::Kind::Missing);
    EXPECT_TRUE(files.Killed());
    // Killed calls are counted and logged too: CreateNew, Write, Flush, Close, Rename and Status
    // make 6. The log counts from 0, so the Rename, the fifth call, is at 4.
    EXPECT_EQ(files.Operations(), 6u);
    EXPECT_EQ(files.Log().at(4), "Rename " + (disk.root() / "new").string() + " -> " + (disk.root() / "old").string());
    // The process is dead, the system still holds what it wrote.
    EXPECT_EQ(Contents(disk.root()), (std::map<std::string, std::string>{{"old", "before"}, {"new", "data"}}));
    EXPECT_EQ(files.PowerCut(), "");
    // The flush of "new" was killed and the root was never flushed, so the power cut takes the
    // file away.
    EXPECT_EQ(Contents(disk.root()), (std::map<std::string, std::string>{{"old", "before"}}));
}

TEST(FaultyFileSystemTest, FailedCallDoesNothingAndLaterCallsWork) {
    testing_db::ScratchDirectory scratch;
    Disk disk(scratch);
    FaultyFileSystem& files = disk.files();
    // Only call 2, the first Write, fails; unlike after KillAt, the calls behind it work again.
    files.FailAt(2, "No space left on device");
    const platform::Opened opened = files.CreateNew(disk.root() / "new", 0644);
    ASSERT_EQ(opened.failure, "");
    EXPECT_EQ(files.Write(opened.handle, "data", 4), "No space left on device");
    EXPECT_EQ(files.Write(opened.handle, "more", 4), "");
    EXPECT_EQ(files.Close(opened.handle), "");
    EXPECT_FALSE(files.Killed());
    // "more" stands at the start of the file, so the failed write left no bytes and did not move
    // the write position.
    EXPECT_EQ(Contents(disk.root()), (std::map<std::string, std::string>{{"old", "before"}, {"new", "more"}}));
}

}  // namespace
