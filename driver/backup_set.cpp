/*
 * Makes, lists, checks and removes backup sets, and writes and reads their records. MakeSet copies
 * the files into a folder with the partial ending, writes the record after them and only then
 * renames the folder. ListSets goes the other way: it picks folders by the shape of their names,
 * parses their records and compares sizes, and NewestRunBackup relies on the order it returns.
 * VerifyChecksums may then turn a Sound set Damaged, so it belongs between the listing and a
 * choice that depends on contents. FormatSetRecord and ParseSetRecord share their line keys and
 * have to change together.
 */
#include "driver/backup_set.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <tuple>

#include "console/messages.h"
#include "driver/sha256.h"
#include "driver/stored_files.h"
#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;
using Kind = platform::EntryStatus::Kind;

constexpr char kRecordHeading[] = "dbupgrade " DBUPGRADE_VERSION " backup";
constexpr char kRecordEnd[] = "end";
constexpr uint64_t kRecordLimit = 64 * 1024;
constexpr size_t kTimeLength = 19;  // 2026-12-18_23-45-23
// The only names a set may hold: a database, or a journal the engine needs
// beside it. Anything else in a record (a path, "..") is a stranger's.
bool HoldableName(const std::string& name) {
    for (const char* database : kDatabaseFiles) {
        for (const char* ending : kSetEndings) {
            if (name == std::string(database) + ending) return true;
        }
    }
    return false;
}

// True for a database's own name only; a journal's name is holdable but is no database, so it
// cannot stand in an "absent: " line.
bool IsDatabase(const std::string& name) {
    return std::find(std::begin(kDatabaseFiles), std::end(kDatabaseFiles), name) != std::end(kDatabaseFiles);
}

// The database a held file belongs to.
std::string DatabaseOf(const std::string& name) {
    // The first database name that the held name begins with wins: "vemradb.dat-wal" gives
    // "vemradb.dat". No name in kDatabaseFiles may therefore be the beginning of a later one.
    for (const char* database : kDatabaseFiles) {
        if (name.rfind(database, 0) == 0) return database;
    }
    return {};
}

// Takes decimal digits and nothing else: a sign, a blank, trailing text as in "12x" or a value
// beyond 64 bits gives nothing, since from_chars has to succeed and to stop exactly at the end.
std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Capital digits are refused, because checksums are compared as plain strings and "AB" would not
// equal "ab".
bool IsChecksum(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The name of a folder the tool made: the time, a counter for a second
// folder within the same second, the before-restore mark, and the mark of a
// set still being made. Gives nothing for any other name.
struct OwnName {
    bool beforeRestore = false;
    bool partial = false;
};
// Takes the name by value, as it is cut down from the end:
// "2026-12-18_23-45-23_2-before-restore.partial" loses ".partial", then "-before-restore", and
// leaves the 19 characters of the time and the counter "_2".
std::optional<OwnName> ReadOwnName(std::string name) {
    OwnName own;
    const auto strip = [&](const std::string& ending) {
        if (!name.ends_with(ending)) return false;
        name.erase(name.size() - ending.size());
        return true;
    };
    // The partial ending comes off first because MakeSet puts it on last; the other way round,
    // "-before-restore" would not be found at the end of a temporary name.
    own.partial = strip(kPartialEnding);
    own.beforeRestore = strip(kBeforeRestoreEnding);
    if (name.size() < kTimeLength) return std::nullopt;
    // Checks the shape only, digits and separators in their places, not whether the month or hour
    // exists. Index 10 is the underscore between date and time.
    for (size_t i = 0; i < kTimeLength; ++i) {
        const char c = name[i];
        const bool wanted = i == 10 ? c == '_'
                            : (i == 4 || i == 7 || i == 13 || i == 16)
                                ? c == '-'
                                : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!wanted) return std::nullopt;
    }
    const std::string counter = name.substr(kTimeLength);
    if (counter.empty()) return own;
    // What follows the time has to be an underscore and a whole number; "_" alone or "_2x" makes
    // the folder a stranger's.
    if (counter.size() < 2 || counter[0] != '_' || !Number(std::string_view(counter).substr(1))) return std::nullopt;
    return own;
}

// The name of a set of this time not yet taken, final or temporary.
std::string NewFolderName(platform::FileSystem& files, const fs::path& directory, const std::string& localTime,
                          const std::string& ending) {
    // Turns "2026-12-18 23:45:23" into "2026-12-18_23-45-23", the form ReadOwnName expects;
    // Windows allows no colon in a file name.
    std::string time = localTime;
    std::replace(time.begin(), time.end(), ' ', '_');
    std::replace(time.begin(), time.end(), ':', '-');
    // Both forms are looked for, since the folder is created under the partial name and later
    // renamed to the final one; either being there would get in the way.
    const auto taken = [&](const std::string& name) {
        return files.Status(directory / name).kind != Kind::Missing ||
               files.Status(directory / (name + kPartialEnding)).kind != Kind::Missing;
    };
    std::string name = time + ending;
    // The second set of one second becomes "2026-12-18_23-45-23_2". The counter stands before the
    // ending, where ReadOwnName looks for it once the endings are off.
    for (int counter = 2; taken(name); ++counter) name = time + "_" + std::to_string(counter) + ending;
    return name;
}

}  // namespace

// Builds the text with LF and converts the line ends once at the close. The caller has to have
// filled in both versions, both times, a sequence above 0 and a checksum for each file, or
// ParseSetRecord will refuse the result.
std::string FormatSetRecord(const SetRecord& record, std::string_view lineEnd) {
    std::string text = std::string(kRecordHeading) + "\nformat: 2\nsequence: " + std::to_string(record.sequence) +
                       "\ntime: " + record.localTime + "\nutc: " + record.utcTime + "\nchecksum: " + kChecksumName +
                       "\n" + kMainDatabaseFile + " version: " + record.mainVersion + "\n" + kArbitrageDatabaseFile +
                       " version: " + record.arbitrageVersion + "\n";
    for (const SetRecord::File& file : record.files) {
        text += "file: " + file.name + " " + std::to_string(file.size) + " " + file.checksum + "\n";
    }
    for (const std::string& absent : record.absent) text += "absent: " + absent + "\n";
    // The end line goes last, so that a record cut off at a line break, which looks whole line by
    // line, is still recognised as torn.
    return WithLineEnds(text + kRecordEnd + "\n", lineEnd);
}

// Works in two passes: each line is matched by its key and checked by itself, then the record is
// checked as a whole, by stricter rules when a format line was seen. An unknown line refuses the
// whole record.
std::optional<SetRecord> ParseSetRecord(std::string_view written) {
    const std::optional<std::string> read = WithLineFeeds(written);
    if (!read) return std::nullopt;
    std::string_view text = *read;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // torn within a line
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // Any version's heading: a set made by an older release is still its own.
    if (lines.empty() || !lines[0].starts_with("dbupgrade ") || !lines[0].ends_with(" backup")) return std::nullopt;
    SetRecord record;
    // The field starts as true in a new SetRecord; here it has to be earned by passing the checks
    // of format 2.
    record.verified = false;
    bool ended = false;
    bool formatSeen = false;
    bool checksumNamed = false;
    // Holds the names from file and absent lines together, so a name given twice is refused,
    // whether in two lines of one kind or as both held and absent.
    std::set<std::string> named;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Nothing may follow the end line, not even an empty line.
        if (ended) return std::nullopt;
        // Gives the rest of the line after the key, or nothing when the line has another key. A
        // key with nothing behind it gives an empty value, which still counts as a match; the
        // checks after the loop catch the fields that may not be empty.
        const auto value = [&](std::string_view key) -> std::optional<std::string_view> {
            if (!line.starts_with(key)) return std::nullopt;
            return line.substr(key.size());
        };
        if (line == kRecordEnd) {
            ended = true;
        } else if (auto format = value("format: ")) {
            if (*format != "2" || formatSeen) return std::nullopt;
            formatSeen = true;
        } else if (auto sequence = value("sequence: ")) {
            const std::optional<uint64_t> number = Number(*sequence);
            // Zero is refused because it stands for "no sequence" in SetRecord, and ListSets sorts
            // by that.
            if (!number || *number == 0) return std::nullopt;
            record.sequence = *number;
        } else if (auto time = value("time: ")) {
            record.localTime = *time;
        } else if (auto utc = value("utc: ")) {
            record.utcTime = *utc;
        } else if (auto checksum = value("checksum: ")) {
            if (*checksum != kChecksumName) return std::nullopt;
            checksumNamed = true;
        } else if (auto main = value(std::string(kMainDatabaseFile) + " version: ")) {
            record.mainVersion = *main;
        } else if (auto arbitrage = value(std::string(kArbitrageDatabaseFile) + " version: ")) {
            record.arbitrageVersion = *arbitrage;
        } else if (auto file = value("file: ")) {
            // name size [checksum]
            const size_t firstBlank = file->find(' ');
            if (firstBlank == std::string_view::npos) return std::nullopt;
            // A line "file: vemradb.dat 4096" followed by a blank and 64 digits splits into name,
            // size and checksum; without the second blank the checksum stays empty, which only a
            // record without a format line may have.
            SetRecord::File held{std::string(file->substr(0, firstBlank)), 0, {}};
            std::string_view rest = file->substr(firstBlank + 1);
            const size_t secondBlank = rest.find(' ');
            if (secondBlank != std::string_view::npos) {
                held.checksum = rest.substr(secondBlank + 1);
                if (!IsChecksum(held.checksum)) return std::nullopt;
                rest = rest.substr(0, secondBlank);
            }
            const std::optional<uint64_t> size = Number(rest);
            // The name is checked before it is used in a path: ListSets and VerifyChecksums join
            // it to the set's folder, so a name such as "../x" must not get through.
            if (!size || !HoldableName(held.name) || !named.insert(held.name).second) return std::nullopt;
            held.size = *size;
            record.files.push_back(std::move(held));
        } else if (auto absent = value("absent: ")) {
            if (!IsDatabase(std::string(*absent)) || !named.insert(std::string(*absent)).second) {
                return std::nullopt;
            }
            record.absent.emplace_back(*absent);
        } else {
            return std::nullopt;
        }
    }
    // A set of the files before a restore of a folder without databases
    // holds none; any other set holds one at least.
    if (record.localTime.empty() || (record.files.empty() && !formatSeen)) return std::nullopt;
    // A journal stands only beside its database.
    for (const SetRecord::File& file : record.files) {
        // For "vemradb.dat-wal" the database "vemradb.dat" has to be named, and by a file line:
        // absent databases are in `named` too, hence the second test.
        if (named.count(DatabaseOf(file.name)) == 0 ||
            std::count(record.absent.begin(), record.absent.end(), DatabaseOf(file.name)) != 0) {
            return std::nullopt;
        }
    }
    if (formatSeen) {
        const bool checksums = std::all_of(record.files.begin(), record.files.end(),
                                           [](const SetRecord::File& file) { return !file.checksum.empty(); });
        // Each database needs either a file line or an absent line, so that a record that forgets
        // one is refused instead of read as a set without it.
        const bool bothNamed = std::all_of(std::begin(kDatabaseFiles), std::end(kDatabaseFiles),
                                           [&](const char* database) { return named.count(database) != 0; });
        if (!ended || !checksumNamed || !checksums || !bothNamed || record.sequence == 0 || record.utcTime.empty() ||
            record.mainVersion.empty() || record.arbitrageVersion.empty()) {
            return std::nullopt;
        }
        record.verified = true;
        return record;
    }
    // A record of sizes only, as sets were made before checksums: no
    // sequence, no checksum, no end line; a database it does not list and
    // whose version it gives as "none" was not there.
    if (ended || checksumNamed || record.sequence != 0 || !record.utcTime.empty()) return std::nullopt;
    // A checksum without a format line fits neither kind of record.
    if (std::any_of(record.files.begin(), record.files.end(),
                    [](const SetRecord::File& file) { return !file.checksum.empty(); })) {
        return std::nullopt;
    }
    for (const auto& [database, version] :
         {std::pair{kMainDatabaseFile, record.mainVersion}, std::pair{kArbitrageDatabaseFile, record.arbitrageVersion}}) {
        // The older record has no absent lines, so absence is derived: a database with no file
        // line and the version "none" was not there. With another version, such as "30", it is
        // left out of `absent`.
        if (named.count(database) == 0 && version == "none") record.absent.emplace_back(database);
    }
    return record;
}

std::vector<BackupSet> ListSets(platform::FileSystem& files, const fs::path& directory) {
    std::vector<BackupSet> sets;
    for (const platform::Listing::Entry& entry : files.List(directory).entries) {
        // Passes over whatever is not listed as a directory, links and plain files among them;
        // folders with names of another shape are skipped below.
        if (entry.kind != Kind::Directory) continue;
        const std::optional<OwnName> own = ReadOwnName(entry.name);
        if (!own) continue;
        BackupSet set;
        set.name = entry.name;
        set.beforeRestore = own->beforeRestore;
        set.partial = own->partial;
        const fs::path folder = directory / entry.name;
        const FileText text = ReadSmallFile(files, folder / kSetRecordName, kRecordLimit);
        const std::optional<SetRecord> record =
            own->partial || !text.failure.empty() ? std::nullopt : ParseSetRecord(text.bytes);
        // Without a record the set keeps its defaults: Incomplete, sequence 0 and size 0. That
        // holds for a partial set even when its backup.txt is complete, as its record is not
        // parsed.
        if (record) {
            set.record = *record;
            set.state = record->verified ? BackupSet::State::Sound : BackupSet::State::Unverified;
            for (const SetRecord::File& file : record->files) {
                // Added before the state is looked at, so the size covers all files of the record,
                // including those after a damaged one.
                set.size += file.size;
                const platform::EntryStatus status = files.Status(folder / file.name);
                // The first damage found stays the one reported.
                if (set.state == BackupSet::State::Damaged) continue;
                if (status.kind != Kind::Regular) {
                    set.state = BackupSet::State::Damaged;
                    set.damage = Text(Message::kSetFileMissing, {file.name});
                } else if (status.size != file.size) {
                    set.state = BackupSet::State::Damaged;
                    set.damage = Text(Message::kSetFileOfAnotherSize,
                                      {file.name, std::to_string(status.size), std::to_string(file.size)});
                }
            }
        }
        sets.push_back(std::move(set));
    }
    // Unverified and unreadable sets carry no sequence: they come first, by
    // their time, which their names begin with, as they were made before
    // any set that has one.
    const auto order = [](const BackupSet& set) {
        // False sorts before true, so (false, 0, "2026-12-18_23-45-23") comes before (true, 1,
        // ""). Among sequenced sets the name is left blank and the number alone decides, even if
        // the clock was set back between two runs.
        const bool sequenced = set.record.sequence != 0;
        return std::tuple(sequenced, set.record.sequence, sequenced ? std::string() : set.name);
    };
    std::sort(sets.begin(), sets.end(), [&](const BackupSet& a, const BackupSet& b) { return order(a) < order(b); });
    return sets;
}

void VerifyChecksums(platform::FileSystem& files, const fs::path& directory, BackupSet& set) {
    // Unverified sets have no checksums to compare with, and Damaged or Incomplete ones keep the
    // state and reason they have.
    if (set.state != BackupSet::State::Sound) return;
    for (const SetRecord::File& file : set.record.files) {
        const Checksummed read = ChecksumOf(files, directory / set.name / file.name);
        // The size read is compared again, since the file may have changed after ListSets looked
        // at it.
        if (!read.failure.empty() || read.size != file.size || read.checksum != file.checksum) {
            set.state = BackupSet::State::Damaged;
            set.damage = read.failure.empty() ? Text(Message::kSetFileChecksumDiffers, {file.name})
                                              : Text(Message::kStoredFileAndReason, {file.name, read.failure});
            return;
        }
    }
}

// Does not go into subfolders. A file that cannot be removed is not reported by itself: it leaves
// the folder not empty, and the removal of the folder then gives the failure.
std::string RemoveSet(platform::FileSystem& files, const fs::path& folder) {
    for (const platform::Listing::Entry& entry : files.List(folder).entries) {
        // Remove gives an empty text on success, so only a regular file that would not go reaches
        // the second try.
        if (entry.kind != Kind::Regular || files.Remove(folder / entry.name).empty()) continue;
        // A copy of a file marked read-only may carry the mark, which Windows
        // will not remove; the set's own files may lose it.
        if (files.Status(folder / entry.name).readOnly && files.ClearReadOnly(folder / entry.name).empty()) {
            files.Remove(folder / entry.name);
        }
    }
    return files.Remove(folder);
}

// Expects the order of ListSets, where the last sequenced set is the newest. The pointer leads
// into `sets` and is good only while that vector is neither changed nor destroyed.
const BackupSet* NewestRunBackup(const std::vector<BackupSet>& sets) {
    for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
        if (set->state == BackupSet::State::Sound && !set->beforeRestore) return &*set;
    }
    return nullptr;
}

// Compares records, not the files on disk: equal records prove equal contents only for sets that
// VerifyChecksums has passed. Versions, times and sequence numbers play no part.
bool SameContents(const BackupSet& first, const BackupSet& second) {
    if (!first.record.verified || !second.record.verified) return false;
    const auto contents = [](const SetRecord& record) {
        // Sorted sets make the order of the lines in the two records irrelevant.
        std::set<std::tuple<std::string, uint64_t, std::string>> held;
        for (const SetRecord::File& file : record.files) held.emplace(file.name, file.size, file.checksum);
        return std::pair(held, std::set<std::string>(record.absent.begin(), record.absent.end()));
    };
    return contents(first.record) == contents(second.record);
}

std::string BackupDirectoryRefusal(platform::FileSystem& files, const fs::path& directory) {
    const platform::EntryStatus status = files.Status(directory);
    // A missing folder is no refusal: MakeSet creates it, and there is simply nothing to list.
    if (status.kind == Kind::Missing) return {};
    Message refusal;
    if (status.kind == Kind::Link) {
        refusal = Message::kBackupFolderIsLink;
    } else if (status.kind != Kind::Directory) {
        refusal = Message::kBackupFolderNotAFolder;
    } else if (!OwnedByRunnerOrDirectoryOwner(files, status)) {
        refusal = Message::kBackupFolderOfAnotherUser;
    } else {
        return {};
    }
    return Text(refusal, {platform::NarrowName(directory)});
}

// Each step runs only while `failure` is empty, so the first failure is the one the caller sees.
// On failure `path` and `record` stay unset, though `name` may already be filled in.
MadeSet MakeSet(platform::FileSystem& files, const fs::path& directory, bool beforeRestore,
                const std::vector<SetSource>& sources, const std::vector<std::string>& absent, SetRecord record) {
    MadeSet made;
    made.failure = BackupDirectoryRefusal(files, directory);
    if (!made.failure.empty()) return made;
    if (files.Status(directory).kind == Kind::Missing) {
        made.failure = files.CreateDirectory(directory, kOwnDirectoryMode);
        if (!made.failure.empty()) {
            made.failure = Text(Message::kStoredCannotCreate, {platform::NarrowName(directory), made.failure});
            return made;
        }
        made.failure = GiveToDirectoryOwner(files, directory);
        // The new folder's entry lies in the directory above it, here the working directory, so
        // that is the one to flush.
        if (made.failure.empty()) made.failure = files.FlushDirectory(".");
        if (!made.failure.empty()) return made;
    }
    uint64_t highest = 0;
    // Damaged sets count too as long as their record could be read; unverified and incomplete ones
    // add 0. With sets 1, 2 and 5 the next is 6, and in an empty folder it is 1.
    for (const BackupSet& set : ListSets(files, directory)) highest = std::max(highest, set.record.sequence);
    record.verified = true;
    record.sequence = highest + 1;
    record.localTime = platform::LocalDateTime();
    record.utcTime = platform::UtcDateTime();
    // Drops what the caller's record may hold besides the two versions, or its files would be
    // listed along with the copies made here.
    record.files.clear();
    record.absent = absent;
    made.name = NewFolderName(files, directory, record.localTime, beforeRestore ? kBeforeRestoreEnding : "");
    const fs::path temporary = directory / (made.name + kPartialEnding);
    made.failure = files.CreateDirectory(temporary, kOwnDirectoryMode);
    if (!made.failure.empty()) {
        made.failure = Text(Message::kStoredCannotCreate, {platform::NarrowName(temporary), made.failure});
        return made;
    }
    made.failure = GiveToDirectoryOwner(files, temporary);
    for (const SetSource& source : sources) {
        // Also catches a failure to hand over the temporary folder, before the first file is
        // copied.
        if (!made.failure.empty()) break;
        const Checksummed copied = CopyToNew(files, source.file, temporary / source.name, kOwnFileMode);
        made.failure = copied.failure;
        if (made.failure.empty()) made.failure = GiveToDirectoryOwner(files, temporary / source.name);
        // The size and checksum come from the copying itself, not from a separate look at the
        // source. After a failed copy the entry does no harm, as the record is then never written.
        record.files.push_back({source.name, copied.size, copied.checksum});
    }
    if (made.failure.empty()) {
        made.failure = WriteNewFile(files, temporary / kSetRecordName, FormatSetRecord(record), kOwnFileMode);
    }
    if (made.failure.empty()) made.failure = GiveToDirectoryOwner(files, temporary / kSetRecordName);
    // Puts the path in front of a failure and passes an empty text through, so that success stays
    // empty.
    const auto named = [](Message doing, const fs::path& path, const std::string& failure) {
        return failure.empty() ? failure : Text(doing, {platform::NarrowName(path), failure});
    };
    if (made.failure.empty()) {
        // The entries of the temporary folder are flushed before the rename; otherwise a power cut
        // could leave the final name on a folder that lacks some of its files.
        made.failure = named(Message::kStoredCannotWrite, temporary, files.FlushDirectory(temporary));
    }
    const fs::path final = directory / made.name;
    bool renamed = false;
    if (made.failure.empty()) {
        made.failure = named(Message::kStoredCannotRename, temporary, files.Rename(temporary, final));
        // Tells the cleanup which name the folder has by now, since the flush after the rename can
        // still fail.
        renamed = made.failure.empty();
    }
    if (made.failure.empty()) {
        made.failure = named(Message::kStoredCannotWrite, directory, files.FlushDirectory(directory));
    }
    if (!made.failure.empty()) {
        // The result is dropped on purpose, so that `failure` keeps the reason the set could not
        // be made.
        RemoveSet(files, renamed ? final : temporary);
        return made;
    }
    made.path = final;
    made.record = std::move(record);
    return made;
}

}  // namespace upgrade
