#include "driver/upgrade_run.h"

#include <algorithm>
#include <variant>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/chain_connection.h"
#include "chains/common/timed_connection.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/progress.h"
#include "console/stored_text.h"
#include "driver/mebibytes.h"
#include "driver/run_checks.h"
#include "driver/status_report.h"
#include "driver/stored_state.h"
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

// The run's connections, closed by their owner on every way out in the
// order the library sees on each: the first arbitrage connection, then the
// main one, then the arbitrage chain's own.
class RunConnections {
public:
    RunConnections() = default;
    RunConnections(const RunConnections&) = delete;
    RunConnections& operator=(const RunConnections&) = delete;
    ~RunConnections() {
        CloseFirstArbitrage();
        if (main != nullptr) main->Close();
        if (arbitrage != nullptr) arbitrage->Close();
    }
    void CloseFirstArbitrage() {
        if (firstArbitrage != nullptr) firstArbitrage->Close();
        firstArbitrage = nullptr;
    }

    DbConnection* main = nullptr;
    DbConnection* firstArbitrage = nullptr;
    DbConnection* arbitrage = nullptr;
};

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

// The main steps a run from `stored` sends and one from `start` does not,
// in table order.
std::vector<int> SkippedSteps(int64_t stored, int64_t start) {
    std::vector<int> skipped;
    for (const Step* step : StepsToSend(MainChainSteps(), stored)) {
        if (step->number < start) skipped.push_back(step->number);
    }
    return skipped;
}

// What to do after a refusal whose cause the tool cannot see: a run again
// meets it too unless it came from a full disk or another program.
std::string UnnamedRefusalRemedy(const std::string& step, bool resumable) {
    return resumable ? Text(Message::kRemedyUnnamedRefusalResumable, {step}) : Text(Message::kRemedyUnnamedRefusal);
}

// The steps a start version above the stored one skips, as the line that
// says so and what sends them later; empty when it skips none.
std::string SkippedStepsLine(int64_t stored, int64_t start) {
    const std::vector<int> skipped = SkippedSteps(stored, start);
    if (skipped.empty()) return {};
    const std::string first = std::to_string(*std::min_element(skipped.begin(), skipped.end()));
    return Text(skipped.size() == 1 ? Message::kSkippedStep : Message::kSkippedSteps,
                {kMainDatabaseFile, std::to_string(stored), std::to_string(start), StepRanges(skipped),
                 std::to_string(kMainDatabaseVersion), first}) +
           "\n";
}

// The connections the verdict reads, once the chains have run; the
// arbitrage one when it opened.
struct VerdictConnections {
    DbConnection& main;
    DbConnection* arbitrage;
};

// Reads both databases as the chains left them, gives the verdict on
// standard error and the run's outcome: `status` unless the verdict finds
// the upgrade incomplete.
RunOutcome GiveTheRunsVerdict(ExitStatus status, const VerdictConnections& connections, const StoredState& state,
                              const RunFiles& sizes, const ReportedStatements& mainChainReported,
                              const ReportedStatements& arbitrageChainReported) {
    DbConnection& main = connections.main;
    const bool arbitrageOpened = connections.arbitrage != nullptr;
    const std::optional<int64_t> mainVersion = state.main->version;
    const std::optional<int64_t> arbitrageVersion = state.arbitrage->version;
    // The versions as stored now: a stamp the engine took may still not be
    // there (a trigger can drop it).
    const auto readBack = [](const auto& state) {
        return state.table == VersionTable::Readable ? state.version : std::nullopt;
    };
    const std::optional<int64_t> mainAfter = readBack(ReadMainDatabaseState(main));
    const std::optional<int64_t> arbitrageAfter =
        arbitrageOpened ? readBack(ReadArbitrageDatabaseState(*connections.arbitrage)) : std::nullopt;
    // The client had no arbitrage database: the first open created it.
    const bool arbitrageCreated = state.arbitrage->table == VersionTable::Absent && sizes.arbitrage == 0 &&
                                  sizes.arbitrageWal == 0;

    const auto newer = [](std::optional<int64_t> version, int32_t finalVersion) {
        return version && *version > finalVersion ? version : std::nullopt;
    };
    static const std::vector<DefaultRows> noDefaultRows;
    std::vector<DatabaseOutcome> databases{
        {kMainDatabaseFile, &main, MainDatabaseLayout(), MainDatabaseDefaultRows(), kMainDatabaseVersion, mainAfter,
         newer(mainVersion, kMainDatabaseVersion), false,
         ReportedOn(ChainDatabase::Main, mainChainReported, arbitrageChainReported), true},
        {kArbitrageDatabaseFile, connections.arbitrage, ArbitrageDatabaseLayout(),
         noDefaultRows, kArbitrageDatabaseVersion, arbitrageAfter, newer(arbitrageVersion, kArbitrageDatabaseVersion),
         arbitrageCreated, ReportedOn(ChainDatabase::Arbitrage, mainChainReported, arbitrageChainReported)},
    };
    const Verdict verdict = GiveVerdict(databases, ConsoleRecordName());
    if (status == kExitDone && !verdict.complete) status = kExitIncomplete;
    // After everything the chains printed, which ends within a line; the
    // log keeps the lists whole.
    return {.status = status,
            .summary = verdict.summary,
            .verdictShown = "\n" + verdict.shown,
            .verdictRecorded = "\n" + verdict.block,
            .refusalsShown = verdict.refusalsShown,
            .refusalsRecorded = verdict.refusalsRecorded,
            .before = {mainVersion, arbitrageVersion},
            .after = {mainAfter, arbitrageAfter}};
}

}  // namespace

void PrintVerdict(const RunOutcome& outcome) {
    if (!outcome.verdictShown.empty()) PrintErrorRecordedInFull(outcome.verdictShown, outcome.verdictRecorded);
}

std::string StopLine(const char* chainFile, const StepStop& stop) {
    const std::string step = std::to_string(stop.step);
    const std::string file = FileOf(stop.database);
    std::string line;
    std::string remedy;
    switch (stop.cause) {
        case StopCause::Refused:
            line = Text(Message::kStopRefused, {step, chainFile, file, stop.statement});
            remedy = UnnamedRefusalRemedy(step, stop.resumable);
            break;
        case StopCause::TransactionEnded:
            line = Text(Message::kStopTransactionEnded, {step, chainFile, stop.statement, file});
            remedy = UnnamedRefusalRemedy(step, stop.resumable);
            break;
        case StopCause::DiskNearlyFull:
            if (stop.statement.empty()) {
                line = Text(Message::kStopDiskFullBeforeStep,
                            {step, chainFile, Mebibytes(stop.figures.available),
                             Mebibytes(stop.figures.largerDatabase + kRoomMargin)});
            } else {
                line = Text(Message::kStopDiskFullAtStatement,
                            {step, chainFile, stop.statement, file, Mebibytes(stop.figures.available)});
            }
            remedy =
                stop.resumable ? Text(Message::kRemedyFreeSpaceResumable, {step}) : Text(Message::kRemedyFreeSpace);
            break;
    }
    return Text(Message::kStopAndRemedy, {line, remedy});
}

RunOutcome RunUpgrade(CreateVemraDBFunction factory, std::optional<int32_t> startVersion, DiskRoom& room,
                      uint64_t backupBytes,
                      const std::function<std::optional<std::string>(const StoredVersions&)>& backUp,
                      Command command) {
    RunConnections connections;
    connections.main = factory();
    if (connections.main == nullptr) return {kExitNoConnection, {}};
    DbConnection& main = *connections.main;
    OpenWithRetry(main, kMainDatabaseFile);
    connections.firstArbitrage = factory();
    if (connections.firstArbitrage == nullptr) return {kExitNoConnection, {}};
    OpenWithRetry(*connections.firstArbitrage, kArbitrageDatabaseFile);

    // A damaged file, or a version table that is there and cannot be read,
    // refuses the run before anything is written to either database.
    Progress progress(StandardStreams().ErrorIsConsole());
    progress.ActivityStarted(Text(Message::kReadingTheDatabases, {kMainDatabaseFile, kArbitrageDatabaseFile}));
    TimedConnection timedMain(main, progress);
    TimedConnection timedArbitrage(*connections.firstArbitrage, progress);
    const StoredState state = ReadStoredState(timedMain, timedArbitrage);
    progress.ActivityEnded();
    CheckContext context{.files = platform::SystemFileSystem(),
                         .state = &state,
                         .startVersion = startVersion,
                         .sizes = {},
                         .backupBytes = backupBytes,
                         .room = &room};
    if (const CheckResult refusal = FirstRefusal(CheckPhase::OfTheStoredState, command, context)) {
        return {Refuse(*refusal), {}};
    }
    const MainDatabaseState& mainState = *state.main;
    const std::optional<int64_t> mainVersion = mainState.version;
    const std::optional<int64_t> arbitrageVersion = state.arbitrage->version;

    // The client's version line, as its own upgrade shows it, where a plain
    // run reads its start version.
    const bool versionLineShown = !startVersion && mainVersion;
    if (versionLineShown) {
        PrintMessage(ClientVersionLine(mainState));
    }
    const int64_t from = startVersion ? *startVersion : mainVersion.value_or(kFallbackStartVersion);
    // On its own line after the version line, where a console shows both
    // streams.
    const std::string afterVersionLine = versionLineShown ? "\n" : "";
    // Said before anything is written: the final stamp hides them from
    // every later plain run.
    if (startVersion && mainVersion) PrintError(SkippedStepsLine(*mainVersion, *startVersion));

    // No transaction is open now, so the files are as the engine holds them.
    context.sizes = RunFileSizes();
    if (const CheckResult refusal = FirstRefusal(CheckPhase::BeforeTheFirstWrite, command, context)) {
        return {.status = Refuse({refusal->status, afterVersionLine + refusal->line}),
                .summary = {},
                .before = {mainVersion, arbitrageVersion}};
    }
    // A newer version is stamped down, which changes the file as much as a
    // step: it is backed up as well.
    const bool writes = from < kMainDatabaseVersion || !arbitrageVersion ||
                        *arbitrageVersion != kArbitrageDatabaseVersion ||
                        (mainVersion && *mainVersion > kMainDatabaseVersion);
    if (writes) {
        const std::optional<std::string> backedUp = backUp({mainVersion, arbitrageVersion});
        if (!backedUp) return {.status = kExitBackupFailed, .summary = {}, .before = {mainVersion, arbitrageVersion}};
        if (!backedUp->empty()) PrintError(afterVersionLine + *backedUp + "\n");
    }

    ReportedStatements mainChainReported;
    ChainConnection mainChainOnMain(main, ChainDatabase::Main, mainChainReported);
    ChainConnection mainChainOnArbitrage(*connections.firstArbitrage, ChainDatabase::Arbitrage, mainChainReported);
    const MainOutcome mainOutcome = RunMainChain(from, {mainChainOnMain, mainChainOnArbitrage},
                                                 mainState.table != VersionTable::Absent, room, progress,
                                                 command == Command::Check ? ClientPause::LeftOut : ClientPause::Kept);
    if (const StepStop* stop = std::get_if<StepStop>(&mainOutcome)) {
        const std::string line = StopLine(kMainDatabaseFile, *stop);
        return {.status = Refuse({kExitStepRefused, line}),
                .summary = {},
                .before = {mainVersion, arbitrageVersion},
                .stopLine = line};
    }
    // The arbitrage chain works on a connection of its own, opened after the
    // main chain has written the arbitrage database through the first one.
    connections.CloseFirstArbitrage();
    connections.arbitrage = factory();
    ExitStatus status = connections.arbitrage != nullptr ? kExitDone : kExitNoConnection;
    const bool arbitrageOpened = connections.arbitrage != nullptr &&
                                 connections.arbitrage->Open(kArbitrageDatabaseFile, kOpenMode, kOpenExisting) == 0;
    ReportedStatements arbitrageChainReported;
    if (arbitrageOpened) {
        ChainConnection arbitrageChainOnMain(main, ChainDatabase::Main, arbitrageChainReported);
        ChainConnection arbitrageChainOnArbitrage(*connections.arbitrage, ChainDatabase::Arbitrage,
                                                  arbitrageChainReported);
        const ArbitrageOutcome outcome =
            RunArbitrageChain({arbitrageChainOnMain, arbitrageChainOnArbitrage}, room, progress);
        if (const StepStop* stop = std::get_if<StepStop>(&outcome)) {
            const std::string line = StopLine(kArbitrageDatabaseFile, *stop);
            return {.status = Refuse({kExitStepRefused, line}),
                .summary = {},
                .before = {mainVersion, arbitrageVersion},
                .stopLine = line};
        }
        if (const VersionTable* table = std::get_if<VersionTable>(&outcome)) {
            status = Refuse(VersionTableRefusal(kArbitrageDatabaseFile, *table,
                                                Text(Message::kMainChainRanArbitrageChainNot)));
        }
    }

    return GiveTheRunsVerdict(status, {main, arbitrageOpened ? connections.arbitrage : nullptr}, state, context.sizes,
                              mainChainReported, arbitrageChainReported);
}

}  // namespace upgrade
