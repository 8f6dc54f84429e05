// The restore record read back: the text a restore writes reads as the
// record it wrote, and one line changed so that the record says something a
// restore never plans is refused, as a torn text is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/restore_record.h"

namespace {

// Has the 64 characters the record's checksums need. It must be defined above kWritten, which is
// built from it during the same file's initialization in order of definition.
const std::string kChecksum(64, 'a');

// Holds both shapes a database's part can take. The first database is replaced: its -wal, -journal
// and -shm files are removed, then the database and its -wal are staged. The second is only
// removed, along with its journals, and its path contains a space.
const std::string kWritten = "dbupgrade restore record\n"
                             "set dbupgrade-backup/2027-01-04_05-43-06\n"
                             "before 2027-01-04_06-10-11-before-restore\n"
                             "database vemradb.dat vemradb.dat\n"
                             "remove vemradb.dat-wal\n"
                             "remove vemradb.dat-journal\n"
                             "remove vemradb.dat-shm\n"
                             "stage vemradb.dat 139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n"
                             "stage vemradb.dat-wal 16512 " + kChecksum + " vemradb.dat-wal.dbupgrade-restore\n"
                             "database VarUruzuvozi.dat /data/the client/VarUruzuvozi.dat\n"
                             "remove /data/the client/VarUruzuvozi.dat-wal\n"
                             "remove /data/the client/VarUruzuvozi.dat-journal\n"
                             "remove /data/the client/VarUruzuvozi.dat-shm\n"
                             "remove /data/the client/VarUruzuvozi.dat\n"
                             "end\n";

// Parses the text, checks fields from both databases and formats the record again; the result must
// equal the input byte for byte. The ASSERT lines stop the test before an empty optional or a
// missing element is accessed.
TEST(RestoreRecordTextTest, ReadsWhatARestoreWrites) {
    const std::optional<upgrade::RestoreRecord> record = upgrade::ParseRestoreRecord(kWritten);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->set, "dbupgrade-backup/2027-01-04_05-43-06");
    EXPECT_EQ(record->before, "2027-01-04_06-10-11-before-restore");
    ASSERT_EQ(record->databases.size(), 2u);
    ASSERT_EQ(record->databases[0].staged.size(), 2u);
    // The name is that of the file to be replaced, without the suffix of the staged copy.
    EXPECT_EQ(record->databases[0].staged[1].name, "vemradb.dat-wal");
    EXPECT_EQ(record->databases[0].staged[1].size, 16512u);
    EXPECT_EQ(record->databases[1].target, "/data/the client/VarUruzuvozi.dat");
    EXPECT_TRUE(record->databases[1].staged.empty());
    EXPECT_EQ(upgrade::FormatRestoreRecord(*record), kWritten);
}

// Each case changes one place in a valid text, so the refusal can be put down to that change
// alone.
TEST(RestoreRecordTextTest, RefusesARecordNoRestorePlans) {
    struct Changed {
        const char* what;
        std::string line;         // of kWritten
        std::string replacement;  // with its line end; empty to drop the line
    };
    // The line ends are part of the search text: "remove /data/the client/VarUruzuvozi.dat" would
    // otherwise match the -wal line above it first. The bad checksum drops one character and adds
    // an upper-case A, so it keeps its length of 64 and is refused for its character, not its
    // length.
    const std::vector<Changed> cases = {
        {"a before-restore set given as a path", "before 2027-01-04_06-10-11-before-restore\n",
         "before ../2027-01-04_06-10-11-before-restore\n"},
        {"a file staged elsewhere than beside the one it replaces",
         "stage vemradb.dat 139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n",
         "stage vemradb.dat 139264 " + kChecksum + " /etc/vemradb.dat.dbupgrade-restore\n"},
        {"a journal staged without its database",
         "stage vemradb.dat 139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n", ""},
        {"a -shm file staged", "stage vemradb.dat-wal 16512 " + kChecksum + " vemradb.dat-wal.dbupgrade-restore\n",
         "stage vemradb.dat-shm 16512 " + kChecksum + " vemradb.dat-shm.dbupgrade-restore\n"},
        {"a journal left beside the restored database", "remove vemradb.dat-shm\n", ""},
        {"a database removed and staged", "remove vemradb.dat-shm\n",
         "remove vemradb.dat-shm\nremove vemradb.dat\n"},
        {"a database neither staged nor removed", "remove /data/the client/VarUruzuvozi.dat\n", ""},
        {"a checksum that is not one", "stage vemradb.dat 139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n",
         "stage vemradb.dat 139264 " + kChecksum.substr(1) + "A vemradb.dat.dbupgrade-restore\n"},
        {"a size written another way",
         "stage vemradb.dat 139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n",
         "stage vemradb.dat 0139264 " + kChecksum + " vemradb.dat.dbupgrade-restore\n"},
        {"both databases at one target", "database VarUruzuvozi.dat /data/the client/VarUruzuvozi.dat\n",
         "database VarUruzuvozi.dat vemradb.dat\n"},
        {"the databases in the other order", "database vemradb.dat vemradb.dat\n",
         "database VarUruzuvozi.dat vemradb.dat\n"},
        {"no end", "end\n", ""},
        {"text after the end", "end\n", "end\nend\n"},
    };
    for (const Changed& changed : cases) {
        std::string text = kWritten;
        const size_t at = text.find(changed.line);
        // Catches a case whose line no longer matches kWritten; replace would throw
        // std::out_of_range for npos.
        ASSERT_NE(at, std::string::npos) << changed.what;
        text.replace(at, changed.line.size(), changed.replacement);
        EXPECT_FALSE(upgrade::ParseRestoreRecord(text)) << changed.what;
    }
    // Tries every proper prefix, from the empty text to the one lacking just the last line end.
    // The full length is left out because that text is valid.
    for (size_t length = 0; length < kWritten.size(); ++length) {
        EXPECT_FALSE(upgrade::ParseRestoreRecord(kWritten.substr(0, length))) << length;
    }
}

}  // namespace
