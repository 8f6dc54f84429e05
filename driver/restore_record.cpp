/*
 * Turns a restore record into its text and back, the reader accepting only what the writer could
 * have produced. FormatRestoreRecord writes the lines in a fixed order; ParseRestoreRecord takes
 * them from the front of the text through Lines and splits their fields with Word. Any deviation
 * yields nothing, not a partial record. The removals and staging names are worked out again from
 * each target and compared, so a record that parses can name for removal or staging only files
 * derived from its two targets.
 */
#include "driver/restore_record.h"

#include <algorithm>
#include <charconv>

#include "driver/database_location.h"
#include "driver/database_files.h"

namespace upgrade {
namespace {

constexpr char kHeading[] = "dbupgrade restore record";
constexpr char kEnd[] = "end";
// The journals a set may hold beside its database, in the order staged.
constexpr const char* kHeldJournals[] = {"-wal", "-journal"};

// Upper-case digits are refused, so a checksum has a single accepted spelling.
bool IsChecksum(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A size as written: digits only, no leading zero but for 0 itself.
std::optional<uint64_t> Size(std::string_view text) {
    // "042" would read as the same number as "42", but std::to_string never writes it.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 with `end` short
    // of the text; a number beyond 64 bits gives an error. Both are refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits off the word up to the next blank.
std::optional<std::string_view> Word(std::string_view& rest) {
    const size_t blank = rest.find(' ');
    // A word must be followed by a blank, and two blanks in a row fail. The last field is
    // therefore not read with Word: it is what stays in `rest`, blanks and all. On failure `rest`
    // is unchanged.
    if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
    const std::string_view word = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return word;
}

// A cursor over the text. The lines it hands out are views, so they last only as long as the text
// given to the constructor.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next whole line without its line end; nothing at the end or in a
    // torn last line.
    std::optional<std::string_view> Next() {
        const size_t end = text_.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end + 1);
        return line;
    }
    // What follows `key` on the next line. When the key differs or nothing follows it, the line is
    // put back, which lets the loops over "remove " and "stage " stop at a line of another kind
    // and leave it to the next read.
    std::optional<std::string_view> After(std::string_view key) {
        const std::string_view saved = text_;
        const std::optional<std::string_view> line = Next();
        if (line && line->starts_with(key) && line->size() > key.size()) return line->substr(key.size());
        text_ = saved;
        return std::nullopt;
    }
    bool done() const { return text_.empty(); }

private:
    std::string_view text_;
};

}  // namespace

// The order is part of the format: the parser compares the whole list, so a change here makes
// records already on disk unreadable.
std::vector<std::string> RemovedBeforeTheMoves(const std::string& target, bool staged) {
    std::vector<std::string> removed;
    for (const char* ending : kJournalEndings) removed.push_back(target + ending);
    if (!staged) removed.push_back(target);
    return removed;
}

std::string FormatRestoreRecord(const RestoreRecord& record) {
    std::string text = std::string(kHeading) + "\nset " + record.set + "\nbefore " + record.before + "\n";
    for (const RestoreRecord::Database& database : record.databases) {
        text += "database " + database.name + " " + database.target + "\n";
        for (const std::string& removed : database.removed) text += "remove " + removed + "\n";
        for (const RestoreRecord::Staged& staged : database.staged) {
            text += "stage " + staged.name + " " + std::to_string(staged.size) + " " + staged.checksum + " " +
                    staged.staging + "\n";
        }
    }
    return text + kEnd + "\n";
}

std::optional<RestoreRecord> ParseRestoreRecord(std::string_view text) {
    Lines lines(text);
    if (lines.Next() != kHeading) return std::nullopt;
    RestoreRecord record;
    const std::optional<std::string_view> set = lines.After("set ");
    const std::optional<std::string_view> before = set ? lines.After("before ") : std::nullopt;
    // A missing "set " line leaves `before` empty too, so this one test covers both. `before` is a
    // bare folder name and may hold no separator; `set` may be a path.
    if (!before || before->find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    record.set = *set;
    record.before = *before;
    for (const char* name : kDatabaseFiles) {
        std::optional<std::string_view> rest = lines.After("database ");
        if (!rest || Word(*rest) != name || rest->empty()) return std::nullopt;
        // With one target for both, the second database would be moved over the first.
        if (!record.databases.empty() && record.databases[0].target == *rest) return std::nullopt;
        RestoreRecord::Database database{name, std::string(*rest), {}, {}};
        while (const std::optional<std::string_view> removed = lines.After("remove ")) {
            database.removed.emplace_back(*removed);
        }
        // The database itself first, then the journals of the set in their
        // order, each once.
        size_t journal = 0;
        while (std::optional<std::string_view> fields = lines.After("stage ")) {
            const std::optional<std::string_view> file = Word(*fields);
            const std::optional<std::string_view> size = file ? Word(*fields) : std::nullopt;
            const std::optional<std::string_view> checksum = size ? Word(*fields) : std::nullopt;
            if (!checksum || !Size(*size) || !IsChecksum(*checksum)) return std::nullopt;
            std::string ending;
            if (!database.staged.empty()) {
                // The index only moves forward. After "-wal" it stands at 1, so a second "-wal",
                // or one that follows "-journal", runs to the end and is refused; "-journal" alone
                // skips index 0 and is accepted.
                while (journal < std::size(kHeldJournals) && *file != name + std::string(kHeldJournals[journal])) {
                    ++journal;
                }
                if (journal == std::size(kHeldJournals)) return std::nullopt;
                ending = kHeldJournals[journal++];
            } else if (*file != name) {
                return std::nullopt;
            }
            RestoreRecord::Staged staged{std::string(*file), *Size(*size), std::string(*checksum),
                                         std::string(*fields)};
            // For the target /data/client/VarUruzuvozi.dat and the ending "-wal", only
            // /data/client/VarUruzuvozi.dat-wal.dbupgrade-restore passes.
            if (staged.staging != database.target + ending + kStagingEnding) return std::nullopt;
            database.staged.push_back(std::move(staged));
        }
        // Checked after the stage lines, because the database itself belongs in the list only when
        // nothing was staged.
        if (database.removed != RemovedBeforeTheMoves(database.target, !database.staged.empty())) {
            return std::nullopt;
        }
        record.databases.push_back(std::move(database));
    }
    // A text cut off before its last line has no "end", and one with anything after it is refused
    // as well.
    if (lines.Next() != kEnd || !lines.done()) return std::nullopt;
    return record;
}

}  // namespace upgrade
