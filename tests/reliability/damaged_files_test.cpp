// Runs over a database file that is damaged or unusual: not a database,
// empty, truncated, missing, or a directory. The tool neither crashes nor
// hangs. A file the engine cannot read answers neither the version query
// nor the look for the version table that follows it, as a file another
// program holds does: the run sends nothing, says so in one line naming the
// file and exits with status 7, both files exactly as they were. An empty
// or missing arbitrage database is created and upgraded, and the
// verdict finds it lacking the client's own tables, which the steps only add
// to (12); without the main database the run refuses to start (status 6,
// nothing created). A file the user may not write is refused before the run
// (write_access_test.cpp). An empty main database holds none of the
// client's tables and is refused with 9 before anything is written
// (foreign_files_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::ScratchDirectory;

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The page size a database file's header gives.
uintmax_t PageSize(const fs::path& file) {
    const std::string header = reliability::ReadBytes(file).substr(16, 2);
    const uintmax_t size = static_cast<unsigned char>(header[0]) * 256u + static_cast<unsigned char>(header[1]);
    return size == 1 ? 65536 : size;
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& file)> apply;
    bool unreadable;  // the engine cannot read it: nothing may be sent
    // Done to the main database, the run refuses with this status before
    // anything is written: 6 before it starts, 9 once the file is read.
    int mainRefusal = 0;
};

const Damage kDamages[] = {
    {"NotADatabase",
     [](const fs::path& file) { WriteBytes(file, std::string(5000, 'x') + "\nnot a database file\n"); }, true},
    {"ZeroLength", [](const fs::path& file) { WriteBytes(file, ""); }, false, 9},
    {"TruncatedToHalf", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, true},
    // Short of its last page and a part of the page before: the header
    // counts more pages than the file holds.
    {"TruncatedInsideAPage",
     [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - PageSize(file) - 1000); }, true},
    {"TruncatedInsideTheHeader", [](const fs::path& file) { fs::resize_file(file, 60); }, true},
    {"Missing", [](const fs::path& file) { fs::remove(file); }, false, 6},
    {"Directory",
     [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
     },
     true},
};

struct Case {
    const Damage* damage;
    const char* file;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.damage->name << " " << c.file; }

std::string Snapshot(const fs::path& file) {
    if (fs::is_directory(file)) {
        std::string entries = "directory:";
        for (const auto& entry : fs::directory_iterator(file)) entries += entry.path().filename().string() + ";";
        return entries;
    }
    return fs::exists(file) ? reliability::ReadBytes(file) : "missing";
}

class DamagedFileTest : public testing::TestWithParam<Case> {};

TEST_P(DamagedFileTest, RunEndsCleanlyAndLeavesAnUnreadableFileAlone) {
    const Case c = GetParam();
    ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const fs::path damaged = dir / c.file;
    c.damage->apply(damaged);
    std::map<std::string, std::string> before;
    for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) before[name] = Snapshot(dir / name);

    testing_db::ToolOptions options;
    options.timeLimit = std::chrono::seconds(120);
    const testing_db::ToolRun run = testing_db::RunTool(dir.path(), {}, options);

    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    if (c.damage->mainRefusal != 0 && c.file == std::string("vemradb.dat")) {
        EXPECT_EQ(run.exitStatus, c.damage->mainRefusal) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind(c.damage->mainRefusal == 6 ? "There is no vemradb.dat in the working directory "
                                                              : "vemradb.dat is not a database of the client",
                                   0),
                  0u)
            << run.errors;
        EXPECT_EQ(run.output, "");
        for (const auto& [name, bytes] : before) EXPECT_TRUE(Snapshot(dir / name) == bytes) << name << " was changed";
    } else if (c.damage->unreadable) {
        EXPECT_EQ(run.exitStatus, 7) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind(c.file, 0), 0u) << run.errors;
        EXPECT_EQ(run.output.find("Execute Finished!"), std::string::npos) << run.output;
        for (const auto& [name, bytes] : before) EXPECT_TRUE(Snapshot(dir / name) == bytes) << name << " was changed";
    } else {
        // Begun anew, the file lacks the tables the steps only add to: a
        // main database is incomplete, an arbitrage database is as a run
        // makes it for a client that had none.
        const std::string errors = testing_db::WithoutProgressLines(testing_db::WithoutBackupLine(run.errors));
        if (c.file == std::string("VarUruzuvozi.dat")) {
            EXPECT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(errors, testing_db::kCreatedArbitrageVerdict) << run.errors;
        } else {
            EXPECT_EQ(run.exitStatus, 12) << run.errors;
            EXPECT_EQ(errors.find("\nvemradb.dat differs from what the release expects:\n  lacks "), 0u)
                << run.errors;
            EXPECT_EQ(testing_db::LastLine(errors).rfind("Upgrade finished but incomplete: vemradb.dat differs ", 0),
                      0u)
                << run.errors;
        }
        EXPECT_NE(run.output.find("Execute Finished!"), std::string::npos) << run.output;
        for (const char* name : {"vemradb.dat", "VarUruzuvozi.dat"}) {
            EXPECT_EQ(reliability::IntegrityCheck(dir / name), "ok") << name;
            EXPECT_FALSE(fs::exists(dir / (std::string(name) + "-journal"))) << name;
        }
    }
    std::cout << c.damage->name << " " << c.file << ": exit " << run.exitStatus << ", " << run.elapsed.count()
              << " ms, " << run.output.size() << " bytes of reports\n";
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Damage& damage : kDamages) {
        for (const char* file : {"vemradb.dat", "VarUruzuvozi.dat"}) cases.push_back({&damage, file});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.damage->name) +
                                    (info.param.file == std::string("vemradb.dat") ? "Main" : "Arbitrage");
                         });

}  // namespace
