// --restore against what it must not take or follow: a set that is damaged
// or does not say what became of both databases, a restore record someone
// else left or that does not match its set, a name in the way of a staged
// file; and what it keeps: a database that is a link, the owner and mode of
// the files it replaces, the folder as the user typed it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/messages.h"
#include "driver/backup_set.h"
#include "driver/exit_status.h"
#include "driver/restore.h"
#include "driver/restore_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/captured_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/scoped_language.h"
#include "tests/support/tool_runner.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

constexpr const char* kDatabases[] = {"vemradb.dat", "VarUruzuvozi.dat"};
// The environment of a user who reads Chinese.
const std::vector<std::string> kChinese = {"LANG=zh_CN.UTF-8"};

using Files = std::map<std::string, std::string>;
Files DatabaseFiles(const fs::path& directory) {
    Files files;
    for (const std::string database : kDatabases) {
        if (fs::exists(directory / database)) files[database] = reliability::ReadBytes(directory / database);
    }
    return files;
}

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The sample pair upgraded once, with the backup the run made: built once,
// copied for each case.
struct Upgraded {
    ScratchDirectory directory;
    std::string set;  // its name in dbupgrade-backup/
    Files old;
    Files restored;
};

const Upgraded& UpgradedPair() {
    static const Upgraded* const upgraded = [] {
        auto* made = new Upgraded;
        testing_db::BuildSampleDatabases(made->directory.path());
        const testing_db::ToolRun run = testing_db::RunTool(made->directory.path());
        if (run.exitStatus != 0) throw std::runtime_error(run.errors);
        made->set = fs::directory_iterator(made->directory / "dbupgrade-backup")->path().filename().string();
        made->old = DatabaseFiles(made->directory.path());
        made->restored = DatabaseFiles(made->directory / "dbupgrade-backup" / made->set);
        return made;
    }();
    return *upgraded;
}

void CopyPair(const fs::path& to) {
    fs::copy(UpgradedPair().directory.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

fs::path SetOf(const fs::path& client) { return client / "dbupgrade-backup" / UpgradedPair().set; }

// A set that --restore must not take: exit 10, the line naming what is
// wrong, nothing changed and no before-restore set made.
TEST(RestoreRefusalTest, RefusesASetThatIsDamagedOrDoesNotNameBothDatabases) {
    struct Spoiled {
        const char* what;
        std::function<void(const fs::path& set)> spoil;
        std::string said;  // after "dbupgrade-backup/NAME"
        std::vector<std::string> environment{};
    };
    const auto overwrite = [](const fs::path& set) {
        std::string bytes = reliability::ReadBytes(set / "vemradb.dat");
        std::mt19937 random(7);
        for (char& byte : bytes) byte = static_cast<char>(random());
        Write(set / "vemradb.dat", bytes);
    };
    const std::vector<Spoiled> cases = {
        {"a file overwritten with other bytes of its size", overwrite,
         " is damaged: vemradb.dat does not match its checksum; nothing was changed.\n"},
        {"a file overwritten, told in Chinese", overwrite,
         testing_db::Gbk(" 已损坏：vemradb.dat 与其校验和不符；未做任何更改。\n"), kChinese},
        {"a record without the arbitrage database",
         [](const fs::path& set) {
             std::string record = reliability::ReadBytes(set / "backup.txt");
             const size_t line = record.find("file: VarUruzuvozi.dat ");
             record.erase(line, record.find('\n', line) + 1 - line);
             Write(set / "backup.txt", record);
             fs::remove(set / "VarUruzuvozi.dat");
         },
         " is not a complete backup of dbupgrade: nothing was changed.\n"},
        {"a record of sizes only that names the main database alone",
         [](const fs::path& set) {
             Write(set / "backup.txt",
                   "dbupgrade 0.9.0 backup\ntime: 2026-12-18 23:45:23\nvemradb.dat version: 30\n"
                   "VarUruzuvozi.dat version: 28\nfile: vemradb.dat " +
                       std::to_string(fs::file_size(set / "vemradb.dat")) + "\n");
         },
         " does not hold VarUruzuvozi.dat, and its backup.txt does not record it as absent: nothing was "
         "changed.\n"},
    };
    for (const Spoiled& spoiled : cases) {
        const ScratchDirectory dir;
        CopyPair(dir.path());
        spoiled.spoil(SetOf(dir.path()));
        const std::set<std::string> sets = reliability::EntryNames(dir / "dbupgrade-backup");
        const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore", UpgradedPair().set},
                                                                {.environment = spoiled.environment});
        EXPECT_EQ(restore.exitStatus, 10) << spoiled.what;
        EXPECT_EQ(restore.errors, "dbupgrade-backup/" + UpgradedPair().set + spoiled.said)
            << spoiled.what << "\n"
            << testing_db::Utf8(restore.errors);
        EXPECT_EQ(DatabaseFiles(dir.path()), UpgradedPair().old) << spoiled.what;
        EXPECT_EQ(reliability::EntryNames(dir / "dbupgrade-backup"), sets) << spoiled.what;
    }
}

// A restore that cannot create files beside the databases refuses with 5
// before the before-restore set is made, saying what to change, at each
// try: none of them leaves a set or a .partial folder behind.
TEST(RestoreRefusalTest, AFolderItCannotWriteIsRefusedBeforeAnySetIsMade) {
    const std::string probe = "CannotCreateFileIn .";
    uint64_t probeCall = 0;
    {
        const ScratchDirectory counted;
        CopyPair(counted / "client");
        const reliability::InDirectory in(counted / "client");
        testing_db::FaultyFileSystem files(counted / "stash");
        const testing_db::CapturedConsole console;
        ASSERT_EQ(upgrade::Restore(files, ""), upgrade::kExitDone) << console.errors;
        const std::vector<std::string>& calls = files.Log();
        const auto found = std::find(calls.begin(), calls.end(), probe);
        ASSERT_NE(found, calls.end()) << "no probe of the working directory";
        probeCall = static_cast<uint64_t>(found - calls.begin()) + 1;
    }
    const ScratchDirectory scratch;
    CopyPair(scratch / "client");
    const std::set<std::string> sets = reliability::EntryNames(scratch / "client" / "dbupgrade-backup");
    // The third try in Chinese, its reason whole sentences that end with
    // the Chinese full stop.
    const std::string english =
        "Permission denied. Give the user running dbupgrade the right to write there, then try again.";
    const std::string chinese = testing_db::Gbk("权限不足。请允许运行 dbupgrade 的用户在那里写入，然后重试。");
    struct Attempt {
        upgrade::Language language;
        std::string reason;
        std::string before;  // the line up to the directory
        std::string after;   // the line after it
    };
    const Attempt attempts[] = {
        {upgrade::Language::English, english, "The restore cannot create files in ",
         ": Permission denied. Give the user running dbupgrade the right to write there, then try again. Nothing "
         "was changed.\n"},
        {upgrade::Language::English, english, "The restore cannot create files in ",
         ": Permission denied. Give the user running dbupgrade the right to write there, then try again. Nothing "
         "was changed.\n"},
        {upgrade::Language::Chinese, chinese, testing_db::Gbk("还原无法在 "),
         testing_db::Gbk(" 中创建文件：权限不足。请允许运行 dbupgrade 的用户在那里写入，然后重试。"
                         "未做任何更改。\n")},
    };
    for (size_t attempt = 0; attempt < std::size(attempts); ++attempt) {
        const reliability::InDirectory in(scratch / "client");
        const testing_db::ScopedLanguage language(attempts[attempt].language);
        testing_db::FaultyFileSystem files(scratch / ("stash" + std::to_string(attempt)));
        files.FailAt(probeCall, attempts[attempt].reason);
        const testing_db::CapturedConsole console;
        EXPECT_EQ(upgrade::Restore(files, ""), upgrade::kExitNoWriteAccess) << attempt;
        EXPECT_EQ(console.errors, attempts[attempt].before + fs::current_path().string() + attempts[attempt].after)
            << attempt << "\n"
            << testing_db::Utf8(console.errors);
        EXPECT_EQ(DatabaseFiles(scratch / "client"), UpgradedPair().old) << attempt;
        EXPECT_EQ(reliability::EntryNames(scratch / "client" / "dbupgrade-backup"), sets) << attempt;
    }
}

// A restore record beside the databases, with both databases staged as a
// restore cut off before its moves leaves them, is finished by the next
// command only when it is the tool's own and matches its set; otherwise the
// next command leaves the pair as it is and removes what was staged.
TEST(RestoreRecordTest, ARecordIsFinishedOnlyWhenItIsTheToolsOwnAndMatchesItsSet) {
    struct Planted {
        const char* what;
        std::function<void(upgrade::RestoreRecord&)> change;
        std::function<void(std::string& text)> tear;
        bool anotherUsers;
        bool finished;
        const char* said;
    };
    const auto unchanged = [](upgrade::RestoreRecord&) {};
    const auto whole = [](std::string&) {};
    const std::vector<Planted> cases = {
        {"left by a restore", unchanged, whole, false, true, "was cut off; it is finished now: "},
        {"with another checksum than its set's",
         [](upgrade::RestoreRecord& record) { record.databases[0].staged[0].checksum = std::string(64, '0'); }, whole,
         false, false, "dbupgrade-restore.txt is not trusted (it does not match dbupgrade-backup/"},
        {"naming a set that is not there",
         [](upgrade::RestoreRecord& record) { record.set = "dbupgrade-backup/2020-01-01_00-00-00"; }, whole, false,
         false,
         "dbupgrade-restore.txt is not trusted (the backup it names, dbupgrade-backup/2020-01-01_00-00-00, is not "
         "there or not whole)"},
        {"torn", unchanged, [](std::string& text) { text.resize(text.size() - 3); }, false, false,
         "dbupgrade-restore.txt is not trusted (it is torn or not a restore record of dbupgrade)"},
        {"of another user", unchanged, whole, true, false,
         "dbupgrade-restore.txt is not trusted (it is not a file of the user running dbupgrade or of the folder's "
         "owner)"},
    };
    // Without the library a run stops at the binding (2), after the restore
    // record is dealt with and before anything opens a database.
    const ScratchDirectory tools;
    const fs::path tool = testing_db::InstallTool(tools.path());
    fs::remove(tools / "libvemradb.so");
    for (const Planted& planted : cases) {
        if (planted.anotherUsers && geteuid() != 0) continue;
        const ScratchDirectory dir;
        CopyPair(dir.path());
        fs::remove(dir / "libvemradb.so");
        const std::optional<upgrade::SetRecord> set =
            upgrade::ParseSetRecord(reliability::ReadBytes(SetOf(dir.path()) / "backup.txt"));
        ASSERT_TRUE(set);
        upgrade::RestoreRecord record{
            "dbupgrade-backup/" + UpgradedPair().set, "2027-01-04_06-10-11-before-restore", {}};
        for (const std::string database : kDatabases) {
            const upgrade::SetRecord::File& file =
                *std::find_if(set->files.begin(), set->files.end(),
                              [&](const upgrade::SetRecord::File& held) { return held.name == database; });
            record.databases.push_back({database,
                                        database,
                                        upgrade::RemovedBeforeTheMoves(database, true),
                                        {{database, file.size, file.checksum, database + ".dbupgrade-restore"}}});
            fs::copy_file(SetOf(dir.path()) / database, dir / (database + ".dbupgrade-restore"));
        }
        planted.change(record);
        std::string text = upgrade::FormatRestoreRecord(record);
        planted.tear(text);
        Write(dir / "dbupgrade-restore.txt", text);
        if (planted.anotherUsers) testing_db::GiveToUnprivileged(dir / "dbupgrade-restore.txt");

        // --status tells of it and changes nothing.
        const testing_db::ToolRun status = testing_db::RunProgram(tool, dir.path(), {"--status"});
        EXPECT_NE(
            status.errors.find(planted.finished ? "was cut off; dbupgrade and dbupgrade --restore finish it first.\n"
                                                : "dbupgrade-restore.txt is not trusted ("),
            std::string::npos)
            << planted.what << "\n"
            << status.errors;
        EXPECT_TRUE(fs::exists(dir / "vemradb.dat.dbupgrade-restore")) << planted.what;

        const testing_db::ToolRun run = testing_db::RunProgram(tool, dir.path(), {});
        EXPECT_EQ(run.exitStatus, 2) << planted.what << "\n" << run.errors;
        EXPECT_NE(run.errors.find(planted.said), std::string::npos) << planted.what << "\n" << run.errors;
        EXPECT_EQ(DatabaseFiles(dir.path()), planted.finished ? UpgradedPair().restored : UpgradedPair().old)
            << planted.what;
        for (const std::string database : kDatabases) {
            EXPECT_FALSE(fs::exists(dir / (database + ".dbupgrade-restore"))) << planted.what;
        }
        // Another user's record is not the tool's to remove.
        EXPECT_EQ(fs::exists(dir / "dbupgrade-restore.txt"), planted.anotherUsers) << planted.what;
    }
}

// Something other than a file of the tool's own at a staging name: a link
// to a file elsewhere, a FIFO, another user's file. --restore refuses with
// 10 naming it, before it makes anything, and neither follows nor removes it.
TEST(RestoreRefusalTest, RefusesAStagingNameItDidNotLeave) {
    struct InTheWay {
        const char* what;
        std::function<void(const fs::path& staging, const fs::path& outside)> plant;
        bool root;
    };
    const std::vector<InTheWay> cases = {
        {"a link to a file elsewhere",
         [](const fs::path& staging, const fs::path& outside) { fs::create_symlink(outside, staging); }, false},
        {"a FIFO", [](const fs::path& staging, const fs::path&) { ASSERT_EQ(mkfifo(staging.c_str(), 0600), 0); },
         false},
        {"another user's file",
         [](const fs::path& staging, const fs::path&) {
             Write(staging, "someone's");
             testing_db::GiveToUnprivileged(staging);
         },
         true},
    };
    for (const InTheWay& planted : cases) {
        if (planted.root && geteuid() != 0) continue;
        const ScratchDirectory scratch;
        const fs::path client = scratch / "client";
        CopyPair(client);
        const fs::path outside = scratch / "outside.txt";
        Write(outside, "not the tool's");
        const fs::path staging = client / "vemradb.dat.dbupgrade-restore";
        planted.plant(staging, outside);
        const std::set<std::string> sets = reliability::EntryNames(client / "dbupgrade-backup");

        const testing_db::ToolRun restore = testing_db::RunTool(client, {"--restore"});
        EXPECT_EQ(restore.exitStatus, 10) << planted.what;
        EXPECT_EQ(restore.errors,
                  "vemradb.dat.dbupgrade-restore is in the way of the restore, and it is a link, not a regular file, "
                  "or another user's: move it away, then run dbupgrade --restore again; nothing was changed.\n")
            << planted.what;
        EXPECT_EQ(reliability::ReadBytes(outside), "not the tool's") << planted.what;
        EXPECT_TRUE(fs::exists(fs::symlink_status(staging))) << planted.what;
        EXPECT_EQ(DatabaseFiles(client), UpgradedPair().old) << planted.what;
        EXPECT_EQ(reliability::EntryNames(client / "dbupgrade-backup"), sets) << planted.what;
    }
}

// A database that is a link of the user's own is restored where its bytes
// live; the link stays.
TEST(RestoreTest, RestoresALinkedDatabaseIntoItsTarget) {
    const ScratchDirectory scratch;
    const fs::path client = scratch / "client";
    CopyPair(client);
    fs::create_directory(scratch / "data");
    fs::rename(client / "vemradb.dat", scratch / "data" / "vemradb.dat");
    fs::create_symlink("../data/vemradb.dat", client / "vemradb.dat");

    const testing_db::ToolRun restore = testing_db::RunTool(client, {"--restore"});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errors;
    EXPECT_TRUE(fs::is_symlink(client / "vemradb.dat"));
    EXPECT_EQ(fs::read_symlink(client / "vemradb.dat"), "../data/vemradb.dat");
    EXPECT_EQ(reliability::ReadBytes(scratch / "data" / "vemradb.dat"), UpgradedPair().restored.at("vemradb.dat"));
    EXPECT_EQ(reliability::ReadBytes(client / "VarUruzuvozi.dat"), UpgradedPair().restored.at("VarUruzuvozi.dat"));
    EXPECT_EQ(reliability::EntryNames(scratch / "data"), std::set<std::string>{"vemradb.dat"});
}

// The restored files take the owner (when root restores) and the mode of
// the files they replace, so that the client can still open them.
TEST(RestoreTest, KeepsTheOwnerAndModeOfTheFilesItReplaces) {
    const ScratchDirectory dir;
    CopyPair(dir.path());
    for (const std::string database : kDatabases) {
        if (geteuid() == 0) testing_db::GiveToUnprivileged(dir / database);
        ASSERT_EQ(chmod((dir / database).c_str(), 0640), 0);
    }
    const testing_db::ToolRun restore = testing_db::RunTool(dir.path(), {"--restore"});
    ASSERT_EQ(restore.exitStatus, 0) << restore.errors;
    EXPECT_EQ(DatabaseFiles(dir.path()), UpgradedPair().restored);
    for (const std::string database : kDatabases) {
        struct stat status {};
        ASSERT_EQ(stat((dir / database).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << database;
        EXPECT_EQ(status.st_uid, geteuid() == 0 ? testing_db::kUnprivilegedUser : geteuid()) << database;
    }
}

// FOLDER as a name, with or without a trailing separator, or as a relative
// or absolute path: a name is shown in dbupgrade-backup/, a path as typed.
TEST(RestoreTest, TakesTheFolderAsANameOrAPathAndShowsItAsTyped) {
    const std::string set = UpgradedPair().set;
    const std::string record =
        reliability::ReadBytes(UpgradedPair().directory / "dbupgrade-backup" / set / "backup.txt");
    const size_t time = record.find("\ntime: ") + 7;
    const std::string madeAt = record.substr(time, record.find('\n', time) - time);
    struct Typed {
        std::string folder;
        std::string shown;
        std::vector<std::string> environment{};
    };
    for (const bool absolute : {false, true}) {
        const ScratchDirectory dir;
        CopyPair(dir.path());
        const std::string path = (dir / "dbupgrade-backup" / set).string();
        const std::vector<Typed> forms =
            absolute ? std::vector<Typed>{{path, path}, {path + "/", path + "/"}}
                     : std::vector<Typed>{{set, "dbupgrade-backup/" + set},
                                          {set + "/", "dbupgrade-backup/" + set},
                                          {"dbupgrade-backup/" + set + "/", "dbupgrade-backup/" + set + "/"},
                                          {"./dbupgrade-backup/" + set, "./dbupgrade-backup/" + set},
                                          {set, "dbupgrade-backup/" + set, kChinese}};
        for (const Typed& typed : forms) {
            const testing_db::ToolRun restore =
                testing_db::RunTool(dir.path(), {"--restore", typed.folder}, {.environment = typed.environment});
            EXPECT_EQ(restore.exitStatus, 0) << typed.folder << "\n" << restore.errors;
            const std::string said = typed.environment.empty()
                                         ? "Restored the backup " + typed.shown + " of "
                                         : testing_db::Gbk("已还原 " + madeAt + " 的备份 " + typed.shown + "：");
            EXPECT_EQ(restore.errors.rfind(said, 0), 0u) << typed.folder << "\n" << testing_db::Utf8(restore.errors);
            EXPECT_EQ(DatabaseFiles(dir.path()), UpgradedPair().restored) << typed.folder;
        }
    }
}

}  // namespace
