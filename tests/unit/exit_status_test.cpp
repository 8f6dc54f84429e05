// The exit statuses as the tool lists them in its usage, in English and in
// Chinese, and as the manual and the Windows guide give them: one table,
// held against both texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/exit_status.h"
#include "driver/usage.h"
#include "tests/support/gbk.h"
#include "tests/support/scoped_language.h"

namespace {

std::string FileText(const std::string& relative) {
    std::ifstream in(std::string(DBUPGRADE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines after the one equal to `heading`, up to the next that starts
// with `nextHeading`.
std::vector<std::string> Section(const std::string& text, const std::string& heading, const std::string& nextHeading) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : Lines(text)) {
        if (inside && line.rfind(nextHeading, 0) == 0) break;
        if (inside) section.push_back(line);
        if (line == heading) inside = true;
    }
    return section;
}

std::string WithoutBackticks(std::string text) {
    std::erase(text, '`');
    return text;
}

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The characters of a GBK line: one byte below 0x81, two from there on;
// nothing when a line ends inside a character.
std::vector<std::string> GbkCharacters(const std::string& line) {
    std::vector<std::string> characters;
    for (size_t at = 0; at < line.size();) {
        const size_t length = static_cast<unsigned char>(line[at]) >= 0x81 ? 2 : 1;
        if (at + length > line.size()) return {};
        characters.push_back(line.substr(at, length));
        at += length;
    }
    return characters;
}

TEST(ExitStatusTest, EveryNumberHasAMeaningInOrder) {
    std::set<int> numbers;
    int previous = -1;
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::English)) {
        EXPECT_GE(static_cast<int>(entry.status), previous) << entry.meaning;
        previous = entry.status;
        numbers.insert(entry.status);
    }
    for (int number = 0; number <= upgrade::kExitIncomplete; ++number) EXPECT_TRUE(numbers.contains(number)) << number;
}

TEST(ExitStatusTest, TheUsageListsEveryMeaningWithinItsWidth) {
    const std::string usage = upgrade::Usage();
    for (const std::string& line : Lines(usage)) {
        EXPECT_LE(line.size(), 79u) << line;
        for (const char c : line) EXPECT_TRUE(c >= ' ' && c < 0x7f) << line;
    }
    // Each meaning starts a line with its number, in table order.
    size_t at = usage.find("Exit status, and what to do next:\n");
    ASSERT_NE(at, std::string::npos);
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::English)) {
        std::string start = "\n  " + std::to_string(entry.status);
        start.resize(6, ' ');
        at = usage.find(start + std::string(entry.meaning).substr(0, 20), at);
        EXPECT_NE(at, std::string::npos) << entry.meaning;
    }
}

// A Chinese character takes two bytes and two columns: within 79 columns is
// within 79 bytes. A line breaks between characters, never inside one, and
// a Chinese mark neither starts a line nor ends one.
TEST(ExitStatusTest, TheChineseUsageListsEveryMeaningWithinItsWidth) {
    const testing_db::ScopedLanguage chinese(upgrade::Language::Chinese);
    const std::string usage = upgrade::Usage();
    const std::vector<std::string> closing = {testing_db::Gbk("，"), testing_db::Gbk("。"), testing_db::Gbk("；"),
                                              testing_db::Gbk("："), testing_db::Gbk("、"), testing_db::Gbk("）")};
    const std::string opening = testing_db::Gbk("（");
    for (const std::string& line : Lines(usage)) {
        EXPECT_LE(line.size(), 79u) << testing_db::Utf8(line);
        if (line.empty()) continue;
        const std::vector<std::string> characters = GbkCharacters(line);
        ASSERT_FALSE(characters.empty()) << "a character cut at the end of " << testing_db::Utf8(line);
        const auto first =
            std::find_if(characters.begin(), characters.end(), [](const std::string& c) { return c != " "; });
        ASSERT_NE(first, characters.end()) << "a line of blanks";
        EXPECT_EQ(std::count(closing.begin(), closing.end(), *first), 0) << testing_db::Utf8(line);
        EXPECT_NE(characters.back(), opening) << testing_db::Utf8(line);
    }
    EXPECT_NE(usage.find(testing_db::Gbk("用法：dbupgrade [--no-wait] [START_VERSION]\n")), std::string::npos);
    size_t at = usage.find(testing_db::Gbk("退出状态，以及接下来怎么做：\n"));
    ASSERT_NE(at, std::string::npos);
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::Chinese)) {
        std::string start = "\n  " + std::to_string(entry.status);
        start.resize(6, ' ');
        at = usage.find(start + std::string(entry.meaning).substr(0, 16), at);
        EXPECT_NE(at, std::string::npos) << testing_db::Utf8(entry.meaning);
    }
}

TEST(ExitStatusTest, TheManualsTableIsTheToolsTable) {
    std::vector<std::string> rows;
    for (const std::string& line : Section(FileText("docs/USAGE.md"), "## Exit statuses", "## ")) {
        if (line.rfind("| ", 0) == 0 && line.rfind("| Status", 0) != 0) rows.push_back(WithoutBackticks(line));
    }
    std::vector<std::string> expected;
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::English)) {
        expected.push_back("| " + std::to_string(entry.status) + " | " + entry.meaning + " | " + entry.whatToDo + " |");
    }
    EXPECT_EQ(rows, expected);
}

// The guide gives each meaning as the Chinese usage does: its number, then
// the meaning and what to do, in table order, however the lines break.
TEST(ExitStatusTest, TheWindowsGuideGivesEveryChineseMeaning) {
    std::vector<std::string> entries;
    for (const std::string& line :
         Section(FileText("scripts/windows-release-README.txt"), "10. 退出状态", "11. ")) {
        if (line.size() > 3 && line.rfind("  ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[2]))) {
            entries.push_back(WithoutBlanks(line));
        } else if (!entries.empty() && line.rfind("     ", 0) == 0) {
            entries.back() += WithoutBlanks(line);
        }
    }
    std::vector<std::string> expected;
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::Chinese)) {
        expected.push_back(WithoutBlanks(std::to_string(entry.status) + testing_db::Utf8(entry.meaning) + "：" +
                                         testing_db::Utf8(entry.whatToDo)));
    }
    EXPECT_EQ(entries, expected);
}

}  // namespace
