#include "driver/upgrade_run.h"

#include <cstdio>
#include <variant>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/version_table.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "driver/start_version.h"

namespace upgrade {
namespace {

void OpenWithRetry(DbConnection& connection, const char* fileName) {
    if (connection.Open(fileName, kOpenMode, kOpenExisting) != 0) {
        connection.Open(fileName, kOpenMode, kOpenOrCreate);
    }
}

const char* FileOf(ChainDatabase database) {
    return database == ChainDatabase::Main ? kMainDatabaseFile : kArbitrageDatabaseFile;
}

std::string Mebibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Reports a version table that is there and cannot be read; gives the exit
// status that goes with it.
ExitStatus RefuseVersionTable(const char* file, VersionTable table) {
    if (table == VersionTable::Unreadable) {
        PrintError(std::string(file) +
                   " cannot be read now: another program, such as the client, may hold it, or the file is damaged. "
                   "Nothing was changed: close the client, then run dbupgrade again; if it says so again, keep the "
                   "file for support.\n");
        return kExitDatabaseBusy;
    }
    PrintError(std::string(file) +
               " holds a version table this tool cannot read. Nothing was changed: keep the file as it is for "
               "support.\n");
    return kExitUnknownVersionTable;
}

// What the chains printed comes first on a console where standard output
// and standard error meet.
void PrintStop(const char* chainFile, const StepStop& stop) {
    FlushConsole();
    PrintError(StopLine(chainFile, stop) + "\n");
}

// Where a database's version table stands before anything is sent: its
// version query answered, or what the catalogue says after a refusal.
VersionTable VersionTableOf(DbConnection& db, const std::function<bool()>& versionQueryAnswers) {
    if (versionQueryAnswers()) return VersionTable::Readable;
    return AskVersionTable(db, versionQueryAnswers);
}

}  // namespace

std::string StopLine(const char* chainFile, const StepStop& stop) {
    const std::string step = std::to_string(stop.step);
    const std::string file = FileOf(stop.database);
    std::string line;
    std::string remedy;
    switch (stop.cause) {
        case StopCause::Refused:
            line = "Stopped at step " + step + " of " + chainFile + ": " + file + " refused \"" + stop.statement +
                   "\". The disk may be full, or another program, such as the client, may hold the file. The step "
                   "was rolled back.";
            remedy = "Free space on the disk or close the client, then run dbupgrade again";
            break;
        case StopCause::TransactionEnded:
            line = "Stopped at step " + step + " of " + chainFile + ": after \"" + stop.statement + "\" failed, " +
                   file + " had ended the step's transaction itself, as it does when a write to the file fails. The "
                   "step was rolled back.";
            remedy = "Free space on the disk or close the client, then run dbupgrade again";
            break;
        case StopCause::DiskNearlyFull:
            if (stop.statement.empty()) {
                line = "Stopped before step " + step + " of " + chainFile + ": the disk of the databases has " +
                       Mebibytes(stop.figures.available) + " free, and the step may need " +
                       Mebibytes(stop.figures.largerDatabase + kRoomMargin) + ". Nothing of the step was sent.";
            } else {
                line = "Stopped at step " + step + " of " + chainFile + ": \"" + stop.statement + "\" failed on " +
                       file + " with " + Mebibytes(stop.figures.available) +
                       " free on the disk of the databases. The step was rolled back.";
            }
            remedy = "Free space on the disk, then run dbupgrade again";
            break;
    }
    return line + " " + remedy + (stop.resumable ? ": it continues with step " + step + "." : ".");
}

ExitStatus RunUpgrade(CreateVemraDBFunction factory, std::optional<int32_t> startVersion, DiskRoom& room,
                      const std::function<std::optional<std::string>(const StoredVersions&)>& backUp) {
    DbConnection* main = factory();
    if (main == nullptr) return kExitNoConnection;
    OpenWithRetry(*main, kMainDatabaseFile);
    DbConnection* firstArbitrage = factory();
    if (firstArbitrage == nullptr) {
        main->Close();
        return kExitNoConnection;
    }
    OpenWithRetry(*firstArbitrage, kArbitrageDatabaseFile);
    const auto closeBoth = [&] {
        firstArbitrage->Close();
        main->Close();
    };

    // A version table that is there and cannot be read must not be taken for
    // a missing one; and progress records go only where a version table is.
    std::optional<int32_t> mainVersion;
    const VersionTable mainTable = VersionTableOf(*main, [&] {
        const MainVersionRead read = ReadMainVersion(*main);
        mainVersion = read.version;
        return !read.refused;
    });
    if (mainTable == VersionTable::Unreadable || mainTable == VersionTable::UnknownLayout) {
        closeBoth();
        return RefuseVersionTable(kMainDatabaseFile, mainTable);
    }
    std::optional<int32_t> arbitrageVersion;
    const VersionTable arbitrageTable = VersionTableOf(*firstArbitrage, [&] {
        const ArbitrageVersionRead read = ReadArbitrageVersion(*firstArbitrage);
        arbitrageVersion = read.version;
        return !read.refused;
    });
    if (arbitrageTable == VersionTable::Unreadable || arbitrageTable == VersionTable::UnknownLayout) {
        closeBoth();
        return RefuseVersionTable(kArbitrageDatabaseFile, arbitrageTable);
    }

    const int32_t from = startVersion ? *startVersion : ReadStartVersion(*main);
    // No transaction is open now, so the files are as the engine holds them.
    const bool sends = from < kMainDatabaseVersion || !arbitrageVersion || *arbitrageVersion < kArbitrageDatabaseVersion;
    if (sends) {
        const std::optional<std::string> folder = backUp({mainVersion, arbitrageVersion});
        if (!folder) {
            closeBoth();
            return kExitBackupFailed;
        }
        // On its own line after the version line, where a console shows both
        // streams, and before the chains' output.
        FlushConsole();
        PrintError(std::string(!startVersion && mainVersion ? "\n" : "") + "The databases are backed up in " +
                   *folder + "; dbupgrade --restore puts them back.\n");
    }

    if (const std::optional<StepStop> stop = RunMainChain(from, {*main, *firstArbitrage}, mainTable != VersionTable::Absent, room)) {
        PrintStop(kMainDatabaseFile, *stop);
        closeBoth();
        return kExitStepRefused;
    }

    // The arbitrage chain works on a connection of its own, opened after the
    // main chain has written the arbitrage database through the first one.
    firstArbitrage->Close();
    DbConnection* arbitrage = factory();
    ExitStatus status = arbitrage != nullptr ? kExitDone : kExitNoConnection;
    if (arbitrage != nullptr && arbitrage->Open(kArbitrageDatabaseFile, kOpenMode, kOpenExisting) == 0) {
        const ArbitrageOutcome outcome = RunArbitrageChain({*main, *arbitrage}, room);
        if (const StepStop* stop = std::get_if<StepStop>(&outcome)) {
            PrintStop(kArbitrageDatabaseFile, *stop);
            status = kExitStepRefused;
        } else if (const VersionTable* table = std::get_if<VersionTable>(&outcome)) {
            status = RefuseVersionTable(kArbitrageDatabaseFile, *table);
        }
    }

    main->Close();
    if (arbitrage != nullptr) arbitrage->Close();
    return status;
}

}  // namespace upgrade
