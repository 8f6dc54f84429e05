// The exit statuses as the tool lists them in its usage, and as the manual
// and the Windows guide give them: one table, held against both texts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/exit_status.h"
#include "driver/usage.h"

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

TEST(ExitStatusTest, TheWindowsGuideGivesEveryNumberOnce) {
    std::set<int> expected;
    for (const upgrade::ExitStatusMeaning& entry : upgrade::ExitStatusMeanings(upgrade::Language::English)) expected.insert(entry.status);
    std::vector<int> listed;
    for (const std::string& line :
         Section(FileText("scripts/windows-release-README.txt"), "10. 退出状态", "11. ")) {
        if (line.size() > 3 && line.rfind("  ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[2]))) {
            listed.push_back(std::stoi(line.substr(2)));
        }
    }
    EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size());
}

}  // namespace
