// The tool in the user's language: under a Chinese locale every line of its
// own is Chinese, the client's own lines stand as the client has them; under
// an English one every line of its own is English.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

using namespace testing_db;
namespace fs = std::filesystem;

bool IsEnglishWord(const std::string& token) {
    std::string word = token;
    while (!word.empty() && std::string_view(",.;:!?()\"'").find(word.back()) != std::string_view::npos) {
        word.pop_back();
    }
    while (!word.empty() && (word.front() == '(' || word.front() == '"')) word.erase(0, 1);
    if (word.size() < 2) return false;
    for (const char letter : word) {
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') || letter == '\'')) return false;
    }
    return true;
}

// `line` without the statements it names: what stands between double
// quotes, and a statement's text from its first word to its ";".
std::string WithoutStatements(const std::string& line) {
    static const std::regex statement("(\"[^\"]*\")|\\b(insert|alter|update|create|delete|drop|select)\\b[^;]*;",
                                      std::regex::icase);
    return std::regex_replace(line, statement, " ");
}

// Whether `line` holds English prose: three English words in a row. Names,
// paths, options and commands to type do not make such a run, nor do the
// statements a line names; the client's reports of a failed statement
// ("Execute sql fail: [...]") and the run log's own record lines (led by its
// record mark) are not the tool's text.
bool HoldsEnglishProse(const std::string& line) {
    if (line.starts_with("\x1e")) return false;
    std::string lower = line;
    for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (lower.find("sql fail") != std::string::npos) return false;
    std::istringstream tokens(WithoutStatements(line));
    int inARow = 0;
    for (std::string token; tokens >> token;) {
        inARow = IsEnglishWord(token) ? inARow + 1 : 0;
        if (inARow == 3) return true;
    }
    return false;
}

// Whether `line` holds a byte beyond ASCII: in a line of ours, Chinese.
bool HoldsChinese(const std::string& line) {
    for (const char byte : line) {
        if (static_cast<unsigned char>(byte) >= 0x80) return true;
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Databases newer than every step, holding none of the layout: the verdict
// lists what they lack.
void BuildBareCurrentDatabases(const fs::path& dir) {
    std::ofstream(dir / "vemradb.dat").close();
    std::ofstream(dir / "VarUruzuvozi.dat").close();
    ASSERT_EQ(ExecuteOn(dir / "vemradb.dat", "create table verinfo(dbversion integer, productver text);"), 0);
    ASSERT_EQ(ExecuteOn(dir / "vemradb.dat", "insert into verinfo values(201,'" + Gbk("客户端") + "');"), 0);
    ASSERT_EQ(ExecuteOn(dir / "VarUruzuvozi.dat", "create table verInfo(idx integer PRIMARY KEY,ver integer);"), 0);
    ASSERT_EQ(ExecuteOn(dir / "VarUruzuvozi.dat", "insert into verInfo values(0,44);"), 0);
}

// The sample pair with a main database that refuses to keep step 99: the
// run stops there.
void BuildSamplesThatStop(const fs::path& dir) {
    BuildSampleDatabases(dir);
    ASSERT_EQ(ExecuteOn(dir / "vemradb.dat",
                        "create trigger refuse before update on verinfo when new.dbversion = 100 begin "
                        "select raise(abort, 'no'); end;"),
              0);
}

// One command in a folder prepared by `prepare`, with the commands run before
// it there.
struct Scene {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::vector<std::string>> before;
    std::vector<std::string> arguments;
};

const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes{
        {"an upgrade of the samples", BuildSampleDatabases, {}, {}},
        {"the status before an upgrade", BuildSampleDatabases, {}, {"--status"}},
        {"the status after an upgrade", BuildSampleDatabases, {{}}, {"--status"}},
        {"a restore", BuildSampleDatabases, {{}}, {"--restore"}},
        {"a verdict that lists what is missing", BuildBareCurrentDatabases, {}, {}},
        {"a run that stops", BuildSamplesThatStop, {}, {}},
        {"the status after a stop", BuildSamplesThatStop, {{}}, {"--status"}},
        {"a rehearsal", BuildSampleDatabases, {}, {"--check"}},
        {"a rehearsal that stops", BuildSamplesThatStop, {}, {"--check"}},
        {"the status after a rehearsal", BuildSampleDatabases, {{"--check"}}, {"--status"}},
        {"a folder without the databases", [](const fs::path&) {}, {}, {}},
        {"a restore without a backup", BuildSampleDatabases, {}, {"--restore"}},
        {"an option it does not know", BuildSampleDatabases, {}, {"--frobnicate"}},
        {"the usage", BuildSampleDatabases, {}, {"--help"}},
        {"the version", BuildSampleDatabases, {}, {"--version"}},
    };
    return scenes;
}

// Every line the command printed, and the lines its run added to the log.
std::vector<std::string> LinesOfTheCommand(const Scene& scene, const std::string& locale) {
    ScratchDirectory dir;
    scene.prepare(dir.path());
    const ToolOptions options{.environment = {locale}};
    for (const std::vector<std::string>& arguments : scene.before) RunTool(dir.path(), arguments, options);
    const std::string logBefore = fs::exists(dir.path() / "dbupgrade.log") ? ReadBytes(dir.path() / "dbupgrade.log") : "";
    const ToolRun run = RunTool(dir.path(), scene.arguments, options);
    std::vector<std::string> lines = Lines(run.errors);
    for (const std::string& line : Lines(run.output)) lines.push_back(line);
    if (fs::exists(dir.path() / "dbupgrade.log")) {
        for (const std::string& line : Lines(ReadBytes(dir.path() / "dbupgrade.log").substr(logBefore.size()))) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(LanguageTest, UnderAChineseLocaleEveryLineOfOursIsChinese) {
    for (const Scene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        for (const std::string& line : LinesOfTheCommand(scene, "LANG=zh_CN.UTF-8")) {
            EXPECT_FALSE(HoldsEnglishProse(line)) << Utf8(line);
        }
    }
}

// The client's own Chinese line and the product versions the databases
// store stand in an English run as in any other.
TEST(LanguageTest, UnderAnEnglishLocaleEveryLineOfOursIsEnglish) {
    const std::vector<std::string> notOurs{Gbk("软件正在操作,请勿关闭!"), Gbk("期货套利客户端 3.0.2"), Gbk("客户端")};
    for (const Scene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        for (std::string line : LinesOfTheCommand(scene, "LANG=en_US.UTF-8")) {
            for (const std::string& text : notOurs) {
                for (size_t at; (at = line.find(text)) != std::string::npos;) line.erase(at, text.size());
            }
            EXPECT_FALSE(HoldsChinese(line)) << Utf8(line);
        }
    }
}

}  // namespace
