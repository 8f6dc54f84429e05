// The restore record, dbupgrade-restore.txt: what a restore is about to do,
// written before its first move so that the next command can finish it. One
// line a fact, in one order, every line ending with LF, on Windows too: it
// is the next command's, which trusts no text but exactly its own:
//
//   dbupgrade restore record
//   set dbupgrade-backup/2027-01-04_05-43-06
//   before 2027-01-04_06-10-11-before-restore
//   database vemradb.dat vemradb.dat
//   remove vemradb.dat-wal
//   remove vemradb.dat-journal
//   remove vemradb.dat-shm
//   stage vemradb.dat 1183744 <SHA-256> vemradb.dat.dbupgrade-restore
//   stage vemradb.dat-wal 32992 <SHA-256> vemradb.dat-wal.dbupgrade-restore
//   database VarUruzuvozi.dat /data/client/VarUruzuvozi.dat
//   remove /data/client/VarUruzuvozi.dat-wal
//   remove /data/client/VarUruzuvozi.dat-journal
//   remove /data/client/VarUruzuvozi.dat-shm
//   remove /data/client/VarUruzuvozi.dat
//   end
//
// Each database gives the file its bytes live in (a followed link's
// target), then what goes before anything is moved there: all of its
// journals, and the file itself when the set holds none of it; then the
// files of the set staged beside the files they replace, the database first.
// Paths come last on their lines, so they may hold blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upgrade {

// The record of a restore in progress, beside the databases, and the ending
// of the names the restore stages its copies under.
inline constexpr char kRestoreRecordName[] = "dbupgrade-restore.txt";
inline constexpr char kStagingEnding[] = ".dbupgrade-restore";

struct RestoreRecord {
    struct Staged {
        std::string name;  // in the set: "vemradb.dat-wal"
        uint64_t size = 0;
        std::string checksum;  // SHA-256 in lower-case hexadecimal
        std::string staging;   // the file it replaces with ".dbupgrade-restore"
    };
    struct Database {
        std::string name;    // "vemradb.dat"
        std::string target;  // where its bytes live
        std::vector<std::string> removed;
        std::vector<Staged> staged;
    };
    std::string set;                  // the set's folder as the restore took it
    std::string before;               // the before-restore set's name in dbupgrade-backup/
    std::vector<Database> databases;  // the main database, then the arbitrage one
};

std::string FormatRestoreRecord(const RestoreRecord& record);

// The record in `text`; nothing for a text that is torn, foreign, or not
// exactly what FormatRestoreRecord writes for a record a restore can make.
std::optional<RestoreRecord> ParseRestoreRecord(std::string_view text);

// What a database's entry removes: its journals, and itself when nothing
// of it is staged.
std::vector<std::string> RemovedBeforeTheMoves(const std::string& target, bool staged);

}  // namespace upgrade
