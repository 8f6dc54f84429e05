#include "driver/upgrade_run.h"

#include <variant>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/chain_connection.h"
#include "chains/common/row_loop.h"
#include "chains/common/version_table.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "console/stored_text.h"
#include "driver/mebibytes.h"
#include "driver/room_estimate.h"
#include "driver/run_checks.h"
#include "driver/start_version.h"
#include "driver/verdict.h"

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

// The engine's first finding when its quick check finds `db` damaged. A
// refused check, or one that gives no row, means an engine without it.
std::optional<std::string> QuickCheckFinding(DbConnection& db) {
    std::optional<std::string> finding;
    ForEachRow(db, kQuickCheck, [&](DbResultSet& row) {
        if (finding) return;
        const char* text = row.GetString(0);
        finding = text != nullptr ? text : "";
    });
    if (finding == "ok") return std::nullopt;
    return finding;
}

// How many of the tables the first main steps change `main` holds; nothing
// when the catalogue cannot be read.
std::optional<int64_t> FirstStepsTablesIn(DbConnection& main) {
    DbResultSet* cursor = nullptr;
    const int result = main.Query(FirstStepsTablesQuery().c_str(), &cursor);
    const std::optional<int64_t> count = TakeFirstRowInteger(cursor);
    if (result != 0) return std::nullopt;
    return count;
}

ExitStatus RefuseForeignMainDatabase() {
    std::string tables;
    for (const char* table : FirstStepsTables()) tables += std::string(tables.empty() ? "" : ", ") + table;
    PrintError(std::string(kMainDatabaseFile) + " is not a database of the client: it holds none of the tables " +
               tables + " that the upgrade begins with; nothing was changed: run dbupgrade in the client's "
               "directory, on the client's own " + kMainDatabaseFile + ".\n");
    return kExitUnknownVersionTable;
}

ExitStatus RefuseDamagedFile(const char* file, const std::string& finding) {
    PrintError(std::string(file) + " is damaged: the engine's check found \"" + EscapeStoredText(finding) +
               "\". Nothing was changed: keep the file as it is for support.\n");
    return kExitUnknownVersionTable;
}

// The statements the chains reported as refused on `database`, the main
// chain's first, each with the chain that sent it.
std::vector<RefusedStatement> ReportedOn(ChainDatabase database, const ReportedStatements& mainChain,
                                         const ReportedStatements& arbitrageChain) {
    std::vector<RefusedStatement> refused;
    for (const auto& [chainFile, record] :
         {std::pair{kMainDatabaseFile, &mainChain}, std::pair{kArbitrageDatabaseFile, &arbitrageChain}}) {
        for (const ReportedStatement& reported : *record) {
            if (reported.database == database) refused.push_back({chainFile, reported});
        }
    }
    return refused;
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

RunOutcome RunUpgrade(CreateVemraDBFunction factory, std::optional<int32_t> startVersion, DiskRoom& room,
                      uint64_t backupBytes,
                      const std::function<std::optional<std::string>(const StoredVersions&)>& backUp) {
    DbConnection* main = factory();
    if (main == nullptr) return {kExitNoConnection, {}};
    OpenWithRetry(*main, kMainDatabaseFile);
    DbConnection* firstArbitrage = factory();
    if (firstArbitrage == nullptr) {
        main->Close();
        return {kExitNoConnection, {}};
    }
    OpenWithRetry(*firstArbitrage, kArbitrageDatabaseFile);
    const auto closeBoth = [&] {
        firstArbitrage->Close();
        main->Close();
    };

    // A damaged file is refused before anything is written to either.
    for (auto [db, file] : {std::pair{main, kMainDatabaseFile}, std::pair{firstArbitrage, kArbitrageDatabaseFile}}) {
        if (const std::optional<std::string> finding = QuickCheckFinding(*db)) {
            closeBoth();
            return {RefuseDamagedFile(file, *finding), {}};
        }
    }

    // A version table that is there and cannot be read must not be taken for
    // a missing one; and progress records go only where a version table is.
    std::optional<int64_t> mainVersion;
    const VersionTable mainTable = VersionTableOf(*main, [&] {
        const MainVersionRead read = ReadMainVersion(*main);
        mainVersion = read.version;
        return !read.refused;
    });
    if (mainTable == VersionTable::Unreadable || mainTable == VersionTable::UnknownLayout) {
        closeBoth();
        return {RefuseVersionTable(kMainDatabaseFile, mainTable), {}};
    }
    // A readable version table is the client's; without one, the steps
    // would create the client's tables in any file the name leads to.
    if (mainTable == VersionTable::Absent) {
        const std::optional<int64_t> clientTables = FirstStepsTablesIn(*main);
        if (!clientTables || *clientTables == 0) {
            closeBoth();
            return {clientTables ? RefuseForeignMainDatabase()
                                 : RefuseVersionTable(kMainDatabaseFile, VersionTable::Unreadable),
                    {}};
        }
    }
    std::optional<int64_t> arbitrageVersion;
    const VersionTable arbitrageTable = VersionTableOf(*firstArbitrage, [&] {
        const ArbitrageVersionRead read = ReadArbitrageVersion(*firstArbitrage);
        arbitrageVersion = read.version;
        return !read.refused;
    });
    if (arbitrageTable == VersionTable::Unreadable || arbitrageTable == VersionTable::UnknownLayout) {
        closeBoth();
        return {RefuseVersionTable(kArbitrageDatabaseFile, arbitrageTable), {}};
    }

    const int64_t from = startVersion ? *startVersion : ReadStartVersion(*main);
    // No transaction is open now, so the files are as the engine holds them.
    // A newer version is stamped down, which changes the file as much as a
    // step: it is backed up as well.
    const bool writes = from < kMainDatabaseVersion || !arbitrageVersion ||
                        *arbitrageVersion != kArbitrageDatabaseVersion ||
                        (mainVersion && *mainVersion > kMainDatabaseVersion);
    // Once the steps to be sent are known, and before the backup, which
    // takes room too; a run that only stamps a version down needs none.
    const uint64_t stepBytes = EstimatedRunPeak(RunFileSizes(), from, arbitrageVersion);
    const std::string cramped = stepBytes > 0 ? RoomRefusal(room, backupBytes, stepBytes) : std::string();
    if (!cramped.empty()) {
        closeBoth();
        // On its own line after the version line, where a console shows
        // both streams.
        FlushConsole();
        PrintError(std::string(!startVersion && mainVersion ? "\n" : "") + cramped + "\n");
        return {kExitNoRoom, {}};
    }
    if (writes) {
        const std::optional<std::string> backedUp = backUp({mainVersion, arbitrageVersion});
        if (!backedUp) {
            closeBoth();
            return {kExitBackupFailed, {}};
        }
        // On its own line after the version line, where a console shows both
        // streams, and before the chains' output.
        FlushConsole();
        PrintError(std::string(!startVersion && mainVersion ? "\n" : "") + *backedUp + "\n");
    }

    ReportedStatements mainChainReported;
    ChainConnection mainChainOnMain(*main, ChainDatabase::Main, mainChainReported);
    ChainConnection mainChainOnArbitrage(*firstArbitrage, ChainDatabase::Arbitrage, mainChainReported);
    const MainOutcome mainOutcome =
        RunMainChain(from, {mainChainOnMain, mainChainOnArbitrage}, mainTable != VersionTable::Absent, room);
    if (const StepStop* stop = std::get_if<StepStop>(&mainOutcome)) {
        PrintStop(kMainDatabaseFile, *stop);
        closeBoth();
        return {kExitStepRefused, {}};
    }
    // With no version row the stamp updates nothing; a refused stamp leaves
    // a final version that was there before.
    const bool mainStored = (std::get<MainRanThrough>(mainOutcome).versionStored && mainVersion.has_value()) ||
                            mainVersion == kMainDatabaseVersion;

    // The arbitrage chain works on a connection of its own, opened after the
    // main chain has written the arbitrage database through the first one.
    firstArbitrage->Close();
    DbConnection* arbitrage = factory();
    ExitStatus status = arbitrage != nullptr ? kExitDone : kExitNoConnection;
    const bool arbitrageOpened =
        arbitrage != nullptr && arbitrage->Open(kArbitrageDatabaseFile, kOpenMode, kOpenExisting) == 0;
    ReportedStatements arbitrageChainReported;
    bool arbitrageStored = false;
    if (arbitrageOpened) {
        ChainConnection arbitrageChainOnMain(*main, ChainDatabase::Main, arbitrageChainReported);
        ChainConnection arbitrageChainOnArbitrage(*arbitrage, ChainDatabase::Arbitrage, arbitrageChainReported);
        const ArbitrageOutcome outcome = RunArbitrageChain({arbitrageChainOnMain, arbitrageChainOnArbitrage}, room);
        if (const StepStop* stop = std::get_if<StepStop>(&outcome)) {
            PrintStop(kArbitrageDatabaseFile, *stop);
            main->Close();
            arbitrage->Close();
            return {kExitStepRefused, {}};
        }
        if (const VersionTable* table = std::get_if<VersionTable>(&outcome)) {
            status = RefuseVersionTable(kArbitrageDatabaseFile, *table);
        } else {
            arbitrageStored = std::get<ArbitrageRanThrough>(outcome).versionStored ||
                              arbitrageVersion == kArbitrageDatabaseVersion;
        }
    }

    const auto newer = [](std::optional<int64_t> version, int32_t finalVersion) {
        return version && *version > finalVersion ? version : std::nullopt;
    };
    std::vector<DatabaseOutcome> databases{
        {kMainDatabaseFile, main, MainDatabaseLayout(), kMainDatabaseVersion, mainStored,
         newer(mainVersion, kMainDatabaseVersion),
         ReportedOn(ChainDatabase::Main, mainChainReported, arbitrageChainReported)},
        {kArbitrageDatabaseFile, arbitrageOpened ? arbitrage : nullptr, ArbitrageDatabaseLayout(),
         kArbitrageDatabaseVersion, arbitrageStored, newer(arbitrageVersion, kArbitrageDatabaseVersion),
         ReportedOn(ChainDatabase::Arbitrage, mainChainReported, arbitrageChainReported)},
    };
    const Verdict verdict = GiveVerdict(databases);
    // After everything the chains printed, which ends within a line.
    FlushConsole();
    PrintError("\n" + verdict.block);
    if (status == kExitDone && !verdict.complete) status = kExitIncomplete;

    main->Close();
    if (arbitrage != nullptr) arbitrage->Close();
    return {status, verdict.summary};
}

}  // namespace upgrade
