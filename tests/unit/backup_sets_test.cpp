// Backup sets as the tool finds them: the record read strictly, whatever
// planted or torn text stands in it; the sets listed in the order of their
// making, not of their names; a file that does not match its record found
// out; and which sets a run that went well removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/backup_retention.h"
#include "driver/backup_set.h"
#include "driver/sha256.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using State = upgrade::BackupSet::State;

// SHA-256 gives 32 bytes, so 64 hex digits. These stand in records whose text alone is parsed, so
// no file has to match them; they need only the right length and digits, unlike the "abc" of the
// short checksum case.
const std::string kChecksumA(64, 'a');
const std::string kChecksumB(64, 'b');

// `text` with CR LF line ends, as a set made on Windows holds its record.
std::string WithCrLf(const std::string& text) {
    // Expects text whose line ends are a lone LF, since a CR already there would be kept and
    // doubled. Nothing is added after the last line: "a\nb" becomes "a\r\nb". The torn CR LF case
    // relies on this, passing a record that stops at "end" and adding a bare "\r" itself.
    std::string converted;
    for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

// Puts a header that is whole and valid before `body`, which goes in last and unaltered. A case
// can therefore leave off the end line or stop in the middle of a name, and the fault lies in the
// body alone.
std::string Record(const std::string& body) {
    return "dbupgrade 1.0.0 backup\nformat: 2\nsequence: 3\ntime: 2027-01-04 05:43:06\nutc: 2027-01-04T05:43:06Z\n"
           "checksum: SHA-256\nvemradb.dat version: 30\nVarUruzuvozi.dat version: none\n" +
           body;
}

// First tells which texts are read at all, then takes two of the accepted ones further, to see
// what was read and that it is written back unchanged.
TEST(SetRecordTest, ReadsOnlyAWholeConsistentRecord) {
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    // The checks after the loop pick cases[1] and cases[12] by position, the set with a -wal file
    // and the older one with sizes only. A row added before either of them shifts the index, so
    // new rows belong at the end.
    const Case cases[] = {
        {"whole", Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend\n"), true},
        {"with its -wal", Record("file: vemradb.dat 5 " + kChecksumA + "\nfile: vemradb.dat-wal 7 " + kChecksumB +
                                 "\nfile: VarUruzuvozi.dat 1 " + kChecksumB + "\nend\n"),
         true},
        {"torn before its end line", Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\n"),
         false},
        {"torn within a line", Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruz"), false},
        {"a database neither held nor absent", Record("file: vemradb.dat 5 " + kChecksumA + "\nend\n"), false},
        {"a path", Record("file: ../vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend\n"), false},
        {"a file named twice",
         Record("file: vemradb.dat 5 " + kChecksumA + "\nfile: vemradb.dat 5 " + kChecksumA +
                "\nabsent: VarUruzuvozi.dat\nend\n"),
         false},
        {"a journal without its database",
         Record("file: vemradb.dat 5 " + kChecksumA + "\nfile: VarUruzuvozi.dat-wal 5 " + kChecksumA +
                "\nabsent: VarUruzuvozi.dat\nend\n"),
         false},
        {"a short checksum", Record("file: vemradb.dat 5 abc\nabsent: VarUruzuvozi.dat\nend\n"), false},
        {"a size that is no number", Record("file: vemradb.dat 5x " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend\n"),
         false},
        {"lines after its end", Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend\nx\n"),
         false},
        {"an unknown line", Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nrm -rf\nend\n"),
         false},
        {"sizes only, as older sets",
         "dbupgrade 1.0.0 backup\ntime: 2026-12-18 23:45:23\nvemradb.dat version: 30\nVarUruzuvozi.dat version: "
         "none\nfile: vemradb.dat 5\n",
         true},
        {"both databases absent, as before a restore into an empty folder",
         Record("absent: vemradb.dat\nabsent: VarUruzuvozi.dat\nend\n"), true},
        {"empty", "", false},
        {"whole, with CR LF line ends",
         WithCrLf(Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend\n")), true},
        {"sizes only, with CR LF line ends",
         WithCrLf("dbupgrade 1.0.0 backup\ntime: 2026-12-18 23:45:23\nvemradb.dat version: 30\nVarUruzuvozi.dat "
                  "version: none\nfile: vemradb.dat 5\n"),
         true},
        {"torn between the CR and the LF of its end line",
         WithCrLf(Record("file: vemradb.dat 5 " + kChecksumA + "\nabsent: VarUruzuvozi.dat\nend")) + "\r", false},
        {"CR LF line ends, one LF alone",
         WithCrLf(Record("file: vemradb.dat 5 " + kChecksumA + "\n")) + "absent: VarUruzuvozi.dat\nend\r\n", false},
        {"LF line ends, one CR LF",
         "dbupgrade 1.0.0 backup\ntime: 2026-12-18 23:45:23\r\nvemradb.dat version: 30\nVarUruzuvozi.dat version: "
         "none\nfile: vemradb.dat 5\n",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade::ParseSetRecord(c.text).has_value(), c.read) << c.what;
    }

    // This record names three files and no absent database, so the round trip below covers several
    // file lines, among them a journal beside its database.
    const std::optional<upgrade::SetRecord> whole = upgrade::ParseSetRecord(cases[1].text);
    ASSERT_TRUE(whole);
    // Only text has been parsed here and no file was hashed. The flag tells that the record
    // carries checksums to compare with; the older record below, which has sizes only, gives
    // false.
    EXPECT_TRUE(whole->verified);
    EXPECT_EQ(whole->sequence, 3u);
    // The comparison is byte for byte, so the order of the files, both times, both versions and
    // the sequence must survive parsing. The line end is not kept in the result but chosen by the
    // caller.
    EXPECT_EQ(upgrade::FormatSetRecord(*whole, "\n"), cases[1].text);
    EXPECT_EQ(upgrade::FormatSetRecord(*whole, "\r\n"), WithCrLf(cases[1].text));
    // Read from CR LF and written with LF, the text must equal the LF original. A CR left on the
    // end of a parsed value, such as a checksum or a time, would show here.
    const std::optional<upgrade::SetRecord> fromWindows = upgrade::ParseSetRecord(WithCrLf(cases[1].text));
    ASSERT_TRUE(fromWindows);
    EXPECT_EQ(upgrade::FormatSetRecord(*fromWindows, "\n"), cases[1].text);
    // An older set that lists one database and gives the other's version as
    // "none" did not hold the other.
    const std::optional<upgrade::SetRecord> old = upgrade::ParseSetRecord(cases[12].text);
    // An empty optional must not be dereferenced, so this has to end the test rather than merely
    // note the failure.
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->verified);
    EXPECT_EQ(old->absent, std::vector<std::string>{"VarUruzuvozi.dat"});
}

// Uses the tool's own Sha256 for the records, so the tests below show that a file and its record
// agree or differ, not that the digest itself is right. A new object is made for each call because
// FinishHex ends the calculation.
std::string ChecksumOf(const std::string& bytes) {
    upgrade::Sha256 checksum;
    checksum.Update(bytes.data(), bytes.size());
    return checksum.FinishHex();
}

// A set of vemradb.dat holding `bytes`, its record saying `recorded`, its
// lines ended with `lineEnd`.
void MakeSetFolder(const fs::path& folder, uint64_t sequence, const std::string& bytes, const std::string& recorded,
                   const char* lineEnd = "\n") {
    // The two contents decide the state. Equal ones give a sound set; "fourth" against "fifth!",
    // both 6 bytes, differ only in checksum; "short" against "longer", 5 bytes against 6, differ
    // already in size.
    fs::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the sets are listed.
    std::ofstream(folder / "vemradb.dat", std::ios::binary) << bytes;
    upgrade::SetRecord record;
    record.sequence = sequence;
    record.localTime = "2027-01-04 05:43:06";
    record.utcTime = "2027-01-04T05:43:06Z";
    record.mainVersion = "30";
    record.arbitrageVersion = "none";
    // Size and checksum both come from `recorded`, never from the bytes written above; that is how
    // a caller makes a damaged set.
    record.files = {{"vemradb.dat", recorded.size(), ChecksumOf(recorded)}};
    // The other database has to be named as absent, since a record that neither holds it nor calls
    // it absent is not read.
    record.absent = {"VarUruzuvozi.dat"};
    // Binary mode matters for the record: in text mode Windows would turn each LF into CR LF, and
    // a record asked for with "\r\n" would end its lines in CR CR LF.
    std::ofstream(folder / "backup.txt", std::ios::binary) << upgrade::FormatSetRecord(record, lineEnd);
}

// Builds real folders, lists them, then verifies each one, so that what the listing finds by
// itself is told apart from what only reading the files' contents shows.
TEST(BackupSetsTest, ListsSetsInTheOrderOfTheirMakingAndFindsDamage) {
    const testing_db::ScratchDirectory dir;
    // A clock once set ahead named the first new set after the second.
    MakeSetFolder(dir / "2030-01-01_00-00-00", 1, "first", "first");
    MakeSetFolder(dir / "2027-01-04_05-43-06", 2, "second", "second", "\r\n");  // made on Windows
    MakeSetFolder(dir / "2027-01-05_00-00-00-before-restore", 3, "third", "third");
    MakeSetFolder(dir / "2027-01-06_00-00-00", 4, "fourth", "fifth!");       // same size, other bytes
    MakeSetFolder(dir / "2027-01-07_00-00-00", 5, "short", "longer");        // another size
    MakeSetFolder(dir / "2027-01-08_00-00-00.partial", 6, "cut", "cut");
    fs::create_directories(dir / "2027-01-09_00-00-00");  // no record
    // A plain file whose name starts like that of a set. It has no row among the expected ones, so
    // listing it would fail the count.
    std::ofstream(dir / "2026-12-18_23-45-23.txt") << "not a folder";
    // An older set with a size and no checksum. Its 3 bytes match the recorded size, but nothing
    // more can be compared, so it stays Unverified even after VerifyChecksums.
    fs::create_directories(dir / "2026-12-18_23-45-23");
    std::ofstream(dir / "2026-12-18_23-45-23" / "vemradb.dat") << "old";
    std::ofstream(dir / "2026-12-18_23-45-23" / "backup.txt")
        << "dbupgrade 1.0.0 backup\ntime: 2026-12-18 23:45:23\nvemradb.dat version: 30\nVarUruzuvozi.dat version: "
           "none\nfile: vemradb.dat 3\n";
    fs::create_directory_symlink(dir / "2030-01-01_00-00-00", dir / "2031-01-01_00-00-00");  // a link: not a set

    struct Expected {
        const char* name;
        State listed;
        State verified;
    };
    // The rows stand in the expected order of the listing. The older set, the cut off one and the
    // one without a record come first, by name; the rest follow by sequence 1 to 5, so 2030-01-01
    // stands before 2027-01-04. The partial folder's record says 6, yet that does not place it
    // last.
    const Expected expected[] = {
        {"2026-12-18_23-45-23", State::Unverified, State::Unverified},
        {"2027-01-08_00-00-00.partial", State::Incomplete, State::Incomplete},
        {"2027-01-09_00-00-00", State::Incomplete, State::Incomplete},
        {"2030-01-01_00-00-00", State::Sound, State::Sound},
        {"2027-01-04_05-43-06", State::Sound, State::Sound},
        {"2027-01-05_00-00-00-before-restore", State::Sound, State::Sound},
        {"2027-01-06_00-00-00", State::Sound, State::Damaged},
        {"2027-01-07_00-00-00", State::Damaged, State::Damaged},
    };
    platform::FileSystem& files = platform::SystemFileSystem();
    std::vector<upgrade::BackupSet> sets = upgrade::ListSets(files, dir.path());
    // The loop indexes `expected` with the position in `sets`, so a differing count must stop the
    // test before it reads past the array.
    ASSERT_EQ(sets.size(), std::size(expected));
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].name, expected[i].name);
        // Has to be checked before the next call, which changes the set in place: the set at index
        // 6 is Sound here and Damaged afterwards. A wrong size, as at index 7, is found by the
        // listing already.
        EXPECT_EQ(sets[i].state, expected[i].listed) << sets[i].name;
        upgrade::VerifyChecksums(files, dir.path(), sets[i]);
        EXPECT_EQ(sets[i].state, expected[i].verified) << sets[i].name;
    }
    EXPECT_EQ(sets[6].damage, "vemradb.dat does not match its checksum");
    EXPECT_EQ(sets[7].damage, "vemradb.dat holds 5 bytes, not the 6 recorded");
    // The newest sound run backup by sequence; never a before-restore set.
    ASSERT_NE(upgrade::NewestRunBackup(sets), nullptr);
    // Asked after the loop on purpose. Sequences 4 and 5 are damaged by now, though 4 was still
    // listed as Sound, and 3 is a before-restore set, which leaves 2.
    EXPECT_EQ(upgrade::NewestRunBackup(sets)->name, "2027-01-04_05-43-06");
}

// Works on sets built in memory, with no folders behind them, so only the choice of what to remove
// is tested.
TEST(BackupSetsTest, PruningKeepsEveryOnlyCopy) {
    struct Set {
        const char* name;
        State state;
        const char* versions;  // "main/arbitrage"
        const char* contents;  // sets of equal contents hold equal checksums
    };
    struct Case {
        const char* what;
        std::vector<Set> sets;  // oldest first
        std::vector<std::string> pruned;
    };
    // In the first full case a and b are the first of 30/none and 41/none, and d, e and f are the
    // newest three, so c goes. In the last, a and b are neither sound nor counted as first of
    // their pair: e is kept as the first, g, h and i as the newest, and f goes.
    const Case cases[] = {
        {"none", {}, {}},
        {"the newest three and the first of each pair of versions",
         {{"a", State::Sound, "30/none", "1"},
          {"b", State::Sound, "41/none", "2"},
          {"c", State::Sound, "41/none", "3"},
          {"d", State::Sound, "41/none", "4"},
          {"e", State::Sound, "41/none", "5"},
          {"f", State::Sound, "201/44", "6"}},
         {"c"}},
        {"the arbitrage version counts as much as the main one",
         {{"a", State::Sound, "30/none", "1"},
          {"b", State::Sound, "30/28", "2"},
          {"c", State::Sound, "30/none", "3"},
          {"d", State::Sound, "30/none", "4"},
          {"e", State::Sound, "30/none", "5"}},
         {}},
        {"before-restore sets are never pushed out by run backups",
         {{"a-before-restore", State::Sound, "not read/not read", "1"},
          {"b", State::Sound, "30/none", "2"},
          {"c", State::Sound, "30/none", "3"},
          {"d", State::Sound, "30/none", "4"},
          {"e", State::Sound, "30/none", "5"},
          {"f", State::Sound, "30/none", "6"}},
         {"c"}},
        {"the newest three before-restore sets",
         {{"a-before-restore", State::Sound, "not read/not read", "1"},
          {"b-before-restore", State::Sound, "not read/not read", "2"},
          {"c-before-restore", State::Sound, "not read/not read", "3"},
          {"d-before-restore", State::Sound, "not read/not read", "4"}},
         {"a-before-restore"}},
        {"three restores of one backup keep one copy of each pair",
         {{"a", State::Sound, "30/none", "old"},
          {"b-before-restore", State::Sound, "not read/not read", "upgraded"},
          {"c-before-restore", State::Sound, "not read/not read", "old"},
          {"d-before-restore", State::Sound, "not read/not read", "old"}},
         {"c-before-restore", "d-before-restore"}},
        {"damaged, unverified and unreadable sets stay for a person; a set cut off goes",
         {{"a", State::Unverified, "30/none", ""},
          {"b", State::Damaged, "30/none", "1"},
          {"c", State::Incomplete, "", ""},
          {"d.partial", State::Incomplete, "", ""},
          {"e", State::Sound, "30/none", "2"},
          {"f", State::Sound, "30/none", "3"},
          {"g", State::Sound, "30/none", "4"},
          {"h", State::Sound, "30/none", "5"},
          {"i", State::Sound, "30/none", "6"}},
         {"d.partial", "f"}},
    };
    for (const Case& c : cases) {
        std::vector<upgrade::BackupSet> sets;
        // Starts again for each case and is raised before use, so the first set that gets a number
        // gets 1.
        uint64_t sequence = 0;
        for (const Set& set : c.sets) {
            upgrade::BackupSet listed;
            listed.name = set.name;
            listed.state = set.state;
            listed.beforeRestore = listed.name.ends_with("-before-restore");
            listed.partial = listed.name.ends_with(".partial");
            const std::string versions = set.versions;
            // "30/none" is cut at index 2 into "30" and "none". With an empty string find gives
            // npos: the first substr is empty, and npos + 1 wraps to 0, so the second is empty as
            // well.
            listed.record.mainVersion = versions.substr(0, versions.find('/'));
            listed.record.arbitrageVersion = versions.substr(versions.find('/') + 1);
            listed.record.verified = set.state != State::Unverified;
            // Unverified and Incomplete sets keep the default, as they have no sequence of their
            // own. In the last case b gets 1 and e to i get 2 to 6.
            if (set.state == State::Sound || set.state == State::Damaged) listed.record.sequence = ++sequence;
            // The size is 5 whatever the contents, so the checksum alone tells two sets apart;
            // "old" in three sets makes them copies of one another.
            listed.record.files = {{"vemradb.dat", 5, ChecksumOf(set.contents)}};
            sets.push_back(listed);
        }
        std::vector<std::string> pruned = upgrade::SetsToPrune(sets);
        // The order in which the names are returned is not tested. The expected lists must
        // therefore be written in ascending order, as "d.partial" before "f".
        std::sort(pruned.begin(), pruned.end());
        EXPECT_EQ(pruned, c.pruned) << c.what;
    }
}

}  // namespace
