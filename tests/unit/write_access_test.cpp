// The write-access check of an upgrade run, on real files: which files and
// which directory it tries, what it says when one cannot be written, and
// that trying changes nothing. Each check runs in a child process, as nobody
// when the tests run as root, whom file modes do not stop, in a directory
// that user owns and may reach wherever the checkout and TMPDIR lie.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "console/messages.h"
#include "driver/write_access.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tests/support/gbk.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::GiveToUnprivileged;

// What `check` gives in a child process working in `directory`.
std::string CheckedByUser(const fs::path& directory, const std::function<std::string()>& check) {
    // The answer has to cross a process boundary, so it travels as bytes through this pipe: the
    // child writes to end 1, the parent reads from end 0.
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        // Rights are dropped in the child alone, so the parent keeps its own for preparing and
        // reading the directory. It happens before chdir, so entering the directory is also done
        // as the checking user.
        if (!testing_db::BecomeUnprivileged()) _exit(125);
        if (chdir(directory.c_str()) != 0) _exit(126);
        const std::string result = check();
        const bool written = write(pipe[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // _exit ends the child without running destructors or flushing stdio buffers copied by
        // fork, so it neither cleans up the parent's scratch directory nor prints pending test
        // output twice.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end must go before the loop below, or read would wait forever
    // for an end of file that this very process holds back.
    close(pipe[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = read(pipe[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(count));
    close(pipe[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe could not exit, and
    // both processes would hang.
    waitpid(child, &status, 0);
    // An empty answer is a valid one, meaning "may write", so the exit status is what tells it
    // apart from a child that failed before answering: 125 for the user change, 126 for chdir, 1
    // for a short write.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the check's child process failed");
    return result;
}

// Everything in `directory` and below, with each file's bytes and
// modification time.
std::string Snapshot(const fs::path& directory) {
    std::string snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        // fs::relative resolves links, so a link to an existing file is listed under that file's
        // name. A directory adds its name alone, not its modification time: a file left behind
        // shows up, one created and removed again does not.
        snapshot += fs::relative(entry.path(), directory).string() + "\n";
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        snapshot += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
        // The time catches a file rewritten with the same bytes, which the contents alone would
        // not show.
        snapshot += std::to_string(entry.last_write_time().time_since_epoch().count()) + "\n";
    }
    return snapshot;
}

// A scratch directory the checking user owns, with files of its own.
class UserDirectory {
public:
    UserDirectory() = default;
    // Writable again, so that a user who is not root can remove it.
    ~UserDirectory() {
        std::error_code ignored;
        // This body runs before dir_ is destroyed, so the modes are back by then. The directory
        // itself comes first, then what it holds. Failures go to `ignored`, since this is best
        // effort in a destructor.
        fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path(), ignored)) {
            // MakeReadOnly takes away write bits and nothing else, so giving back the owner's is
            // enough. For a link this changes the file it names; a link to nothing gives an error
            // that is ignored.
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    }
    UserDirectory(const UserDirectory&) = delete;
    UserDirectory& operator=(const UserDirectory&) = delete;
    const fs::path& path() const { return dir_.path(); }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    void AddFile(const std::string& name, const std::string& bytes = "bytes of a database") {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the file changes owner and before a snapshot reads it. A parent such as data/
        // must have been added already.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        GiveToUnprivileged(dir_ / name);
    }
    void AddDirectory(const std::string& name) {
        fs::create_directory(dir_ / name);
        GiveToUnprivileged(dir_ / name);
    }
    void AddLink(const std::string& name, const std::string& target) {
        // The target is stored as text and not checked, so it may name nothing. It is resolved
        // from the folder that holds the link, not from the top: "vemradb.dat" stored in data/link
        // means data/vemradb.dat.
        fs::create_symlink(target, dir_ / name);
        GiveToUnprivileged(dir_ / name);
    }

private:
    testing_db::UserScratchDirectory dir_;
};

// Removes the three write bits and keeps the rest, so 0755 becomes 0555: a directory can still be
// listed and entered, but no file can be created in it.
void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Whether the checking user may write a file whose mode forbids it, as a
// process with the capability to override file modes may.
bool ModesIgnored() {
    UserDirectory dir;
    dir.AddFile("probe");
    MakeReadOnly(dir / "probe");
    // The bare name works because the child has already moved into the directory. The question is
    // asked there, not in the parent, whose rights may differ.
    return CheckedByUser(dir.path(), [] { return std::string(access("probe", W_OK) == 0 ? "yes" : "no"); }) == "yes";
}

// `prepare` runs in the test process and builds the directory; `check` runs later in the child
// with that directory as its working directory, hence the relative names in the cases.
struct ProbeCase {
    const char* name;
    std::function<void(UserDirectory&)> prepare;
    std::function<std::string()> check;
    std::string reason;  // empty: may write
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

// Each name becomes the end of a test name, so it must be unique and made of letters and digits.
// The reasons are the system's own error texts; the ones for denied permission carry advice after
// them, the others stand alone.
const ProbeCase kProbeCases[] = {
    {"WritableFile", [](UserDirectory& dir) { dir.AddFile("file"); },
     [] { return platform::SystemFileSystem().CannotOpenForWriting("file"); }, ""},
    {"ReadOnlyFile",
     [](UserDirectory& dir) {
         dir.AddFile("file");
         // Must follow AddFile: a user who is not root could not open the file for writing once
         // its mode forbids it.
         MakeReadOnly(dir / "file");
     },
     [] { return platform::SystemFileSystem().CannotOpenForWriting("file"); }, 
     "Permission denied. Give the user running dbupgrade the right to write there, then try again."},
    {"MissingFile", [](UserDirectory&) {}, [] { return platform::SystemFileSystem().CannotOpenForWriting("file"); },
     "No such file or directory"},
    {"DirectoryForAFile", [](UserDirectory& dir) { dir.AddDirectory("file"); },
     [] { return platform::SystemFileSystem().CannotOpenForWriting("file"); }, "Is a directory"},
    {"WritableDirectory", [](UserDirectory& dir) { dir.AddFile("file"); },
     [] { return platform::SystemFileSystem().CannotCreateFileIn(platform::WorkingDirectory()); }, ""},
    {"ReadOnlyDirectory",
     [](UserDirectory& dir) {
         dir.AddDirectory("inner");
         // The outer directory stays writable, so the expected refusal can come from "inner"
         // alone.
         MakeReadOnly(dir / "inner");
     },
     [] { return platform::SystemFileSystem().CannotCreateFileIn("inner"); }, 
     "Permission denied. Give the user running dbupgrade the right to write there, then try again."},
    {"MissingDirectory", [](UserDirectory&) {}, [] { return platform::SystemFileSystem().CannotCreateFileIn("inner"); },
     "No such file or directory"},
    {"FileForADirectory", [](UserDirectory& dir) { dir.AddFile("inner"); },
     [] { return platform::SystemFileSystem().CannotCreateFileIn("inner"); }, "Not a directory"},
};

class WriteProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(WriteProbeTest, GivesTheSystemsReasonAndChangesNothing) {
    // Where modes are ignored, the read-only cases would find everything writable and fail for a
    // reason that has nothing to do with the probe.
    if (ModesIgnored()) GTEST_SKIP() << "file modes do not bind this user";
    UserDirectory dir;
    GetParam().prepare(dir);
    // Taken after `prepare`, so that the only changes the second snapshot can reveal are those
    // made while the check ran.
    const std::string before = Snapshot(dir.path());
    EXPECT_EQ(CheckedByUser(dir.path(), GetParam().check), GetParam().reason);
    EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Probes, WriteProbeTest, testing::ValuesIn(kProbeCases),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// `language` comes last with a default, so the English cases can leave it out.
struct RefusalCase {
    const char* name;
    std::function<void(UserDirectory&)> prepare;
    std::string refusal;  // "DIR" stands for the directory; empty: may write
    upgrade::Language language = upgrade::Language::English;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

void AddBoth(UserDirectory& dir) {
    dir.AddFile("vemradb.dat");
    dir.AddFile("VarUruzuvozi.dat");
}

// Both files in data/, named in the directory by links.
void AddBothLinkedIntoData(UserDirectory& dir) {
    // The directory has to exist before the files go in, since AddFile creates no parents.
    dir.AddDirectory("data");
    dir.AddFile("data/vemradb.dat");
    dir.AddFile("data/VarUruzuvozi.dat");
    dir.AddLink("vemradb.dat", "data/vemradb.dat");
    dir.AddLink("VarUruzuvozi.dat", "data/VarUruzuvozi.dat");
}

// Together the cases fix these rules: a missing database is no reason to refuse, an existing one
// must be writable, and so must the directory that would hold its journal, which for a link is
// that of the final file.
const RefusalCase kRefusalCases[] = {
    {"BothWritable", AddBoth, ""},
    {"BothMissingInAReadOnlyDirectory", [](UserDirectory& dir) { MakeReadOnly(dir.path()); }, ""},
    {"MainReadOnly",
     [](UserDirectory& dir) {
         AddBoth(dir);
         MakeReadOnly(dir / "vemradb.dat");
     },
     "Cannot write the database file vemradb.dat: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"MainReadOnlyInChinese",
     [](UserDirectory& dir) {
         AddBoth(dir);
         MakeReadOnly(dir / "vemradb.dat");
     },
     testing_db::Gbk("无法写入数据库文件 vemradb.dat：Permission denied。请授予运行 dbupgrade 的用户在该处写入的权限，"
                     "然后重试。"),
     upgrade::Language::Chinese},
    {"ArbitrageReadOnly",
     [](UserDirectory& dir) {
         AddBoth(dir);
         // The main file passes here, so the refusal shows that the check goes on to the second
         // file.
         MakeReadOnly(dir / "VarUruzuvozi.dat");
     },
     "Cannot write the database file VarUruzuvozi.dat: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"OnlyArbitrageThereAndReadOnly",
     [](UserDirectory& dir) {
         dir.AddFile("VarUruzuvozi.dat");
         MakeReadOnly(dir / "VarUruzuvozi.dat");
     },
     "Cannot write the database file VarUruzuvozi.dat: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"DirectoryReadOnly",
     [](UserDirectory& dir) {
         AddBoth(dir);
         // Comes last, as nothing can be added by an ordinary user afterwards. The files keep
         // their write bits, so the refusal names the directory and not a file.
         MakeReadOnly(dir.path());
     },
     "Cannot create the database journal in DIR: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"DirectoryReadOnlyInChinese",
     [](UserDirectory& dir) {
         AddBoth(dir);
         MakeReadOnly(dir.path());
     },
     testing_db::Gbk("无法在 DIR 中创建数据库日志文件：Permission denied。请授予运行 dbupgrade 的用户在该处写入的权限，"
                     "然后重试。"),
     upgrade::Language::Chinese},
    {"OnlyMainThereInAReadOnlyDirectory",
     [](UserDirectory& dir) {
         // One existing database is enough to make the directory matter; with both missing, the
         // same read-only directory is accepted above.
         dir.AddFile("vemradb.dat");
         MakeReadOnly(dir.path());
     },
     "Cannot create the database journal in DIR: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    // The engine puts a linked file's journal beside the file the links
    // finally name.
    {"LinksIntoAReadOnlyDirectory",
     [](UserDirectory& dir) {
         AddBothLinkedIntoData(dir);
         MakeReadOnly(dir / "data");
     },
     "Cannot create the database journal in DIR/data: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"ChainOfLinksIntoAReadOnlyDirectory",
     [](UserDirectory& dir) {
         dir.AddDirectory("data");
         dir.AddFile("data/vemradb.dat");
         dir.AddLink("data/link", "vemradb.dat");
         // The chain runs vemradb.dat, data/link, data/vemradb.dat. A check that read one link and
         // stopped, or resolved the second name from the top directory, would not arrive at the
         // right file.
         dir.AddLink("vemradb.dat", "data/link");
         dir.AddFile("VarUruzuvozi.dat");
         MakeReadOnly(dir / "data");
     },
     "Cannot create the database journal in DIR/data: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    {"LinksOutOfAReadOnlyDirectory",
     [](UserDirectory& dir) {
         AddBothLinkedIntoData(dir);
         // The reverse of the case above: the links sit in the read-only directory, but the files
         // and so their journals are in data/, which is still writable.
         MakeReadOnly(dir.path());
     },
     ""},
    {"OneLinkOneFileInAReadOnlyDirectory",
     [](UserDirectory& dir) {
         dir.AddDirectory("data");
         dir.AddFile("data/vemradb.dat");
         dir.AddLink("vemradb.dat", "data/vemradb.dat");
         // The main file's journal belongs in the writable data/, this file's in the read-only top
         // directory, so each database needs its own directory tried.
         dir.AddFile("VarUruzuvozi.dat");
         MakeReadOnly(dir.path());
     },
     "Cannot create the database journal in DIR: Permission denied. Give the user running "
     "dbupgrade the right to write there, then try again."},
    // The library would create the database where the link points.
    {"ArbitrageALinkToNothing",
     [](UserDirectory& dir) {
         dir.AddFile("vemradb.dat");
         // data/ is never created, so the link leads nowhere. Unlike a plain missing file, which
         // is accepted, this is refused.
         dir.AddLink("VarUruzuvozi.dat", "data/VarUruzuvozi.dat");
     },
     "VarUruzuvozi.dat is a link that cannot be followed: No such file or directory; a database that is a link is "
     "used only when the file it names is there and both belong to the user running dbupgrade or to this folder's "
     "owner. Nothing was sent."},
    {"ArbitrageALinkToNothingInChinese",
     [](UserDirectory& dir) {
         dir.AddFile("vemradb.dat");
         dir.AddLink("VarUruzuvozi.dat", "data/VarUruzuvozi.dat");
     },
     testing_db::Gbk("VarUruzuvozi.dat 是一个找不到目标的链接：No such file or directory；作为链接的数据库，只有当它指向的"
                     "文件存在，且两者都属于运行 dbupgrade 的用户或此文件夹的所有者时，才会被使用。未发送任何语句。"),
     upgrade::Language::Chinese},
    // Left to the library, which reports the statements that fail on it.
    {"DirectoryInTheMainFilesPlace",
     [](UserDirectory& dir) {
         dir.AddDirectory("vemradb.dat");
         MakeReadOnly(dir / "vemradb.dat");
     },
     ""},
};

class WriteAccessRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriteAccessRefusalTest, NamesWhatCannotBeWrittenAndChangesNothing) {
    if (ModesIgnored()) GTEST_SKIP() << "file modes do not bind this user";
    UserDirectory dir;
    GetParam().prepare(dir);
    const std::string before = Snapshot(dir.path());
    std::string expected = GetParam().refusal;
    // Works on a copy, since the path is known only now, and replaces the first "DIR" alone: "in
    // DIR/data:" becomes the scratch path followed by "/data:". Texts without it stay as they are.
    if (const size_t at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, dir.path().string());
    // The language is set in the check's own child process.
    const upgrade::Language language = GetParam().language;
    const std::string refusal = CheckedByUser(dir.path(), [language] {
        // The setting ends with the child, so a Chinese case leaves the language of later cases
        // untouched.
        upgrade::SetLanguage(language);
        return upgrade::WriteAccessRefusal();
    });
    // The comparison is on the raw bytes, GBK for the Chinese cases; the UTF-8 form is added to
    // make a failure readable.
    EXPECT_EQ(refusal, expected) << testing_db::Utf8(refusal);
    EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Databases, WriteAccessRefusalTest, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
