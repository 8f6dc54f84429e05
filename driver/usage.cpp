#include "driver/usage.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "console/gbk_characters.h"
#include "console/messages.h"
#include "driver/database_files.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "platform/platform.h"
#include "driver/result_record.h"

namespace upgrade {
namespace {

constexpr size_t kWidth = 79;

// Chinese marks a line neither starts with nor ends with.
constexpr std::string_view kClosingMarks[] = {"，", "。", "；", "：", "、", "）", "”", "！", "？"};
constexpr std::string_view kOpeningMarks[] = {"（", "“"};

bool OneOf(std::span<const std::string_view> marks, std::string_view character) {
    return std::find(marks.begin(), marks.end(), character) != marks.end();
}

bool IsChinese(std::string_view character) {
    return !character.empty() && IsGbkLeadByte(character[0]);
}

// A part of a text that a line break never cuts, and whether blanks stood
// before it.
struct Unbreakable {
    std::string_view text;
    bool afterBlank;
};

// `text` cut where a line may break: at blanks, which go, and between two
// characters of which one is Chinese (two bytes in GBK), unless a mark would
// start or end a line.
std::vector<Unbreakable> Unbreakables(std::string_view text) {
    std::vector<Unbreakable> parts;
    std::string_view previous;
    bool afterBlank = false;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            afterBlank = true;
            ++at;
            continue;
        }
        size_t end = at + GbkCharacterSize(text, at);
        if (!IsGbkLeadByte(text[at])) {
            while (end < text.size() && text[end] != ' ' && !IsGbkLeadByte(text[end])) ++end;
        }
        const std::string_view character = text.substr(at, end - at);
        const bool breaks = afterBlank || ((IsChinese(character) || IsChinese(previous)) &&
                                           !OneOf(kClosingMarks, character) && !OneOf(kOpeningMarks, previous));
        if (parts.empty() || breaks) {
            parts.push_back({character, afterBlank});
        } else {
            const size_t start = static_cast<size_t>(parts.back().text.data() - text.data());
            parts.back().text = text.substr(start, end - start);
        }
        previous = character;
        afterBlank = false;
        at = end;
    }
    return parts;
}

// `text` in lines, the first after `first`, each further one after `indent`,
// none beyond kWidth columns unless a single word is. GBK gives a Chinese
// character two bytes and two columns, so bytes count the columns.
std::string Wrapped(std::string_view first, std::string_view indent, std::string_view text) {
    std::string wrapped(first);
    size_t lineStart = 0;
    bool lineEmpty = true;
    for (const Unbreakable& part : Unbreakables(text)) {
        const size_t blank = part.afterBlank ? 1 : 0;
        if (!lineEmpty && wrapped.size() - lineStart + blank + part.text.size() > kWidth) {
            wrapped += '\n';
            lineStart = wrapped.size();
            wrapped += indent;
            lineEmpty = true;
        }
        if (!lineEmpty && part.afterBlank) wrapped += ' ';
        wrapped += part.text;
        lineEmpty = false;
    }
    return wrapped + '\n';
}

std::string ExitStatusLines() {
    std::string lines = Text(Message::kUsageExitStatuses) + "\n";
    for (const ExitStatusMeaning& entry : ExitStatusMeanings(CurrentLanguage())) {
        std::string number = std::to_string(static_cast<int>(entry.status));
        number.resize(3, ' ');
        lines += Wrapped("  " + number, "     ", Text(Message::kUsageExitStatus, {entry.meaning, entry.whatToDo}));
    }
    return lines;
}

}  // namespace

std::string Usage() {
    return Text(Message::kUsageSynopsis) + "\n\n" +
           Wrapped("", "",
                   Text(Message::kUsageDescription,
                        {kMainDatabaseFile, std::to_string(kMainDatabaseVersion), kArbitrageDatabaseFile,
                         std::to_string(kArbitrageDatabaseVersion), platform::LibraryFileName(kLibraryFile)})) +
           "\n" + Text(Message::kUsageOptions) + "\n" +
           "  -h, --help, -?, /?, /h  " + Text(Message::kUsageHelpOption) + "\n" +
           Wrapped("  --version               ", "                          ", Text(Message::kUsageVersionOption)) +
           Wrapped("  --status                ", "                          ", Text(Message::kUsageStatusOption)) +
           Wrapped("  --json                  ", "                          ",
                   Text(Message::kUsageJsonOption, {kResultRecordFile})) +
           Wrapped("  --restore [FOLDER]      ", "                          ", Text(Message::kUsageRestoreOption)) +
           Wrapped("  --check                 ", "                          ", Text(Message::kUsageCheck)) +
           Wrapped("  --check-in FOLDER       ", "                          ", Text(Message::kUsageCheckIn)) +
           Wrapped("  --verbose               ", "                          ", Text(Message::kUsageVerbose)) +
           Wrapped("  --no-wait               ", "                          ", Text(Message::kUsageNoWaitOption)) +
           "\n" + ExitStatusLines() + "\n" + Wrapped("", "", Text(Message::kUsageRunLog));
}

std::string VersionText() {
    return Text(Message::kVersionOfTheTool, {DBUPGRADE_VERSION, std::to_string(kToolBits)}) + "\n" +
           Text(Message::kVersionsItBrings,
                {kMainDatabaseFile, std::to_string(kMainDatabaseVersion), kArbitrageDatabaseFile,
                 std::to_string(kArbitrageDatabaseVersion)}) +
           "\n";
}

}  // namespace upgrade
