#include "driver/status_report.h"

#include <algorithm>
#include <optional>

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/row_loop.h"
#include "chains/common/run_steps.h"
#include "chains/common/schema.h"
#include "chains/common/version_table.h"
#include "chains/main/main_chain.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/stored_text.h"
#include "driver/database_location.h"
#include "driver/exit_status.h"
#include "driver/library_binding.h"
#include "driver/rehearsal.h"
#include "driver/run_lock.h"
#include "driver/run_log.h"
#include "driver/stored_state.h"
#include "driver/database_files.h"
#include "driver/verdict.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// Whether the arbitrage database holds the table its step 0 creates.
constexpr char kPositionTableQuery[] = "select count(*) from sqlite_master where name='arpos';";

enum class Opening { Opened, Missing, Failed };

// Opens an existing file only, so that a missing one is never created.
Opening OpenExisting(DbConnection& db, const char* file) {
    if (db.Open(file, kOpenMode, kOpenExisting) == 0) return Opening::Opened;
    const bool exists = platform::SystemFileSystem().StatusFollowingLinks(platform::SystemPath(file)).kind !=
                        platform::EntryStatus::Kind::Missing;
    return exists ? Opening::Failed : Opening::Missing;
}

bool Opened(DbConnection& db, const char* file, std::string& report) {
    const Opening opening = OpenExisting(db, file);
    if (opening == Opening::Opened) return true;
    const Message line = opening == Opening::Missing ? Message::kStatusFileMissing : Message::kStatusFileCannotBeOpened;
    report += "  " + Text(line) + "\n";
    return false;
}

// A warning line of the report, which the result counts.
void Warn(std::string& report, DatabaseStatus& status, const std::string& text) {
    report += "  " + Text(Message::kStatusWarning, {text}) + "\n";
    status.warning = true;
}

void AddStepsLine(const std::vector<Step>& steps, int64_t version, std::string& report, DatabaseStatus& status) {
    for (const Step* step : StepsToSend(steps, version)) status.stepsToSend.push_back(step->number);
    const std::vector<int>& numbers = status.stepsToSend;
    if (numbers.empty()) {
        report += "  " + Text(Message::kStatusNoStepToSend) + "\n";
        return;
    }
    const std::string ranges = StepRanges(numbers);
    report += "  " +
              (numbers.size() == 1 ? Text(Message::kStatusOneStepToSend, {ranges})
                                   : Text(Message::kStatusStepsToSend, {std::to_string(numbers.size()), ranges})) +
              "\n";
}

// What a run refuses without sending a step: a file the engine's quick
// check finds damaged (the same read-only check a run makes first), or a
// version table it cannot read.
void AddDamageWarning(DbConnection& db, std::string& report, DatabaseStatus& status) {
    const std::optional<std::string> finding = QuickCheckFinding(db);
    if (!finding) return;
    Warn(report, status, Text(Message::kStatusDamaged, {EscapeStoredText(*finding)}));
}

void AddStepsLineOf(const std::vector<Step>& steps, VersionTable table, int64_t version, std::string& report,
                    DatabaseStatus& status) {
    if (table == VersionTable::UnknownLayout) {
        Warn(report, status, Text(Message::kStatusUnknownVersionTable));
        return;
    }
    AddStepsLine(steps, version, report, status);
}

void AddNewerWarning(int32_t targetVersion, std::string& report, DatabaseStatus& status) {
    Warn(report, status, Text(Message::kStatusNewerThanTheTool, {std::to_string(targetVersion)}));
}

// The layout check of a run's verdict. Below the version this tool brings
// the file to, a plain run adds what is missing: only how much is said. At
// the final version, what is lacking came from steps that were skipped
// (a start version above the stored one) or failed: for the main database a
// start version sends them again.
void AddLayoutLine(DbConnection& db, const Layout& layout, bool atFinalVersion, bool startVersionSendsSteps,
                   std::string& report, DatabaseStatus& status) {
    const Schema schema = ReadSchema(db, layout);
    if (!schema.read) {
        Warn(report, status, Text(Message::kStatusTablesUnreadable));
        return;
    }
    // A column there with another affinity or default is said apart: a run
    // does not change it.
    std::vector<std::string> gaps;
    std::string differences;
    for (const std::string& gap : LayoutGaps(layout, schema)) {
        if (gap.find(' ') == std::string::npos) {
            gaps.push_back(gap);
        } else {
            if (!differences.empty()) differences += Text(Message::kReportSemicolon);
            differences += gap;
        }
    }
    if (!differences.empty()) Warn(report, status, differences);
    if (gaps.empty()) {
        report += "  " + Text(Message::kStatusHoldsTheLayout) + "\n";
        return;
    }
    if (!atFinalVersion) {
        report += "  " + Text(Message::kStatusLacksSomeOfTheLayout, {std::to_string(gaps.size())}) + "\n";
        return;
    }
    std::string names;
    for (const std::string& gap : gaps) names += (names.empty() ? "" : Text(Message::kReportNameComma)) + gap;
    if (!startVersionSendsSteps) {
        Warn(report, status, Text(Message::kStatusLacksWithNoStep, {names, kRunLogFile}));
        return;
    }
    const std::string first = std::to_string(FirstStepOfTheGaps(layout, schema));
    Warn(report, status, Text(Message::kStatusLacksWithStartVersion, {names, first}));
}

// "NAME (WHAT)" with the file a followed link names.
std::string Heading(const char* name, Message what) {
    const std::string note = LinkNote(LocateDatabase(platform::SystemFileSystem(), name));
    if (note.empty()) return Text(Message::kStatusHeading, {name, Text(what)}) + "\n";
    return Text(Message::kStatusHeadingWithLink, {name, Text(what), note}) + "\n";
}

// The main database as a run reads it, from the fallback version when it
// gives no row; `state` gets what was read.
bool ReportMainDatabase(DbConnection& db, std::string& report, MainDatabaseState& state, DatabaseStatus& status) {
    report += Heading(kMainDatabaseFile, Message::kStatusMainDatabase);
    if (!Opened(db, kMainDatabaseFile, report)) return false;
    AddDamageWarning(db, report, status);
    state = ReadMainDatabaseState(db);
    if (state.table == VersionTable::Unreadable) {
        report += "  " + Text(Message::kStatusFileCannotBeQueried) + "\n";
        return false;
    }
    int64_t version = kFallbackStartVersion;
    bool runStoresVersion = true;
    if (state.table == VersionTable::Absent) {
        report += "  " + Text(Message::kStatusNoVersionTable) + "\n";
        runStoresVersion = false;
    } else if (state.table == VersionTable::UnknownLayout) {
        report += "  " + Text(Message::kStatusVersionRowUnreadable) + "\n";
    } else if (state.version) {
        version = *state.version;
        status.storedVersion = version;
        report += "  " +
                  Text(Message::kStatusMainVersion,
                       {std::to_string(version), EscapeStoredText(state.productVersion)}) +
                  "\n";
    } else {
        report += "  " + Text(Message::kStatusNoVersionRow) + "\n";
        runStoresVersion = false;
    }
    report += "  " + Text(Message::kStatusBringsItTo, {std::to_string(kMainDatabaseVersion)}) + "\n";
    AddStepsLineOf(MainChainSteps(), state.table, version, report, status);
    if (version > kMainDatabaseVersion) AddNewerWarning(kMainDatabaseVersion, report, status);
    if (!runStoresVersion) {
        Warn(report, status, Text(Message::kStatusNoVersionRowToStore, {std::to_string(kMainDatabaseVersion)}));
    }
    AddLayoutLine(db, MainDatabaseLayout(), version >= kMainDatabaseVersion, true, report, status);
    return true;
}

// The arbitrage database as a run reads it: a version table or row that is
// missing is set up with version 0, and a missing file is created; `state`
// gets what was read.
bool ReportArbitrageDatabase(DbConnection& db, std::string& report, ArbitrageDatabaseState& state,
                             DatabaseStatus& status) {
    report += Heading(kArbitrageDatabaseFile, Message::kStatusArbitrageDatabase);
    // An older client has none: a run creates it, and sends it every step.
    const Opening opening = OpenExisting(db, kArbitrageDatabaseFile);
    if (opening == Opening::Missing) {
        report += "  " + Text(Message::kStatusArbitrageNotThereYet) + "\n";
        state.table = VersionTable::Absent;
        for (const Step* step : StepsToSend(ArbitrageChainSteps(), 0)) status.stepsToSend.push_back(step->number);
        return true;
    }
    if (opening == Opening::Failed) {
        report += "  " + Text(Message::kStatusFileCannotBeOpened) + "\n";
        return false;
    }
    AddDamageWarning(db, report, status);
    state = ReadArbitrageDatabaseState(db);
    if (state.table == VersionTable::Unreadable) {
        report += "  " + Text(Message::kStatusFileCannotBeQueried) + "\n";
        return false;
    }
    int64_t version = 0;
    std::string versionLine;
    if (state.table == VersionTable::Absent) {
        versionLine = "  " + Text(Message::kStatusNoVersionTableYet) + "\n";
    } else if (state.table == VersionTable::UnknownLayout) {
        versionLine = "  " + Text(Message::kStatusVersionRowUnreadable) + "\n";
    } else if (!state.version) {
        versionLine = "  " + Text(Message::kStatusNoVersionRowYet) + "\n";
    } else {
        version = *state.version;
        status.storedVersion = version;
        versionLine = "  " + Text(Message::kStatusArbitrageVersion, {std::to_string(version)}) + "\n";
    }
    bool positionTableExists = false;
    if (version <= 0) {
        const std::optional<int64_t> tables = QueryFirstInteger(db, kPositionTableQuery);
        if (!tables) {
            report += "  " + Text(Message::kStatusFileCannotBeQueried) + "\n";
            return false;
        }
        positionTableExists = *tables != 0;
    }
    report += versionLine;
    report += "  " + Text(Message::kStatusBringsItTo, {std::to_string(kArbitrageDatabaseVersion)}) + "\n";
    AddStepsLineOf(ArbitrageChainSteps(), state.table, version, report, status);
    if (version > kArbitrageDatabaseVersion) AddNewerWarning(kArbitrageDatabaseVersion, report, status);
    if (positionTableExists) {
        Warn(report, status, Text(Message::kStatusPositionTableThere, {std::to_string(kArbitrageDatabaseVersion)}));
    }
    AddLayoutLine(db, ArbitrageDatabaseLayout(), version >= kArbitrageDatabaseVersion, false, report, status);
    return true;
}

// What the run log says of the last run, after the log's name.
std::string LastRunState(const std::optional<LastRun>& run) {
    // The lock tells a run in progress from one that was killed, which the
    // log alone cannot: neither has a closing line yet.
    if (RunInProgress()) {
        // The run holding the lock may be a rehearsal.
        const std::optional<LastRun> current = ReadLastRun(LoggedRuns::All);
        if (current && !current->started.empty() && !current->finished) {
            return Text(Message::kStatusRunInProgressSince, {current->started});
        }
        return Text(Message::kStatusRunInProgress);
    }
    if (!run) return Text(Message::kStatusRunLogUnreadable);
    if (run->started.empty()) return Text(Message::kStatusNoRunRecorded);
    if (!run->finished) return Text(Message::kStatusLastRunNotFinished, {run->started});
    return Text(Message::kStatusLastRunEnded, {run->started, std::to_string(run->exitStatus)});
}

std::string LastRunLine() {
    const std::optional<LastRun> run = ReadLastRun();
    const std::string state = LastRunState(run);
    if (run && run->log != kRunLogFile) {
        return Text(Message::kStatusLastRunOfOtherLog, {run->log, kRunLogFile, state}) + "\n";
    }
    return Text(Message::kStatusLastRunOfLog, {kRunLogFile, state}) + "\n";
}

}  // namespace

// Takes its own copy because it sorts; an empty list gives an empty string.
std::string StepRanges(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string ranges;
    for (size_t first = 0; first < numbers.size();) {
        // Moves last forward while the next number is exactly one higher: 7, 1, 2, 3 gives "1-3,
        // 7". A repeated number ends the range, so 4, 4 gives "4, 4".
        size_t last = first;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        if (!ranges.empty()) ranges += ", ";
        ranges += std::to_string(numbers[first]);
        if (last > first) {
            ranges += '-';
            ranges += std::to_string(numbers[last]);
        }
        first = last + 1;
    }
    return ranges;
}

StatusResult ReadStatus(CreateVemraDBFunction factory, StoredState* state) {
    DbConnection* main = factory();
    DbConnection* arbitrage = main != nullptr ? factory() : nullptr;
    StatusResult result;
    if (arbitrage == nullptr) {
        if (main != nullptr) main->Close();
        PrintError(NoConnectionMessage());
        result.status = kExitNoConnection;
        return result;
    }
    std::string report = Text(Message::kStatusTitle, {DBUPGRADE_VERSION}) + "\n\n";
    MainDatabaseState mainState;
    const bool mainAnswered = ReportMainDatabase(*main, report, mainState, result.main);
    report += "\n";
    ArbitrageDatabaseState arbitrageState;
    const bool arbitrageAnswered = ReportArbitrageDatabase(*arbitrage, report, arbitrageState, result.arbitrage);
    if (state != nullptr && mainAnswered && arbitrageAnswered) {
        state->main = mainState;
        state->arbitrage = arbitrageState;
    }
    report += '\n';
    report += LastRunLine();
    report += LastRehearsalLine();
    main->Close();
    arbitrage->Close();
    result.text = std::move(report);
    result.status = mainAnswered && arbitrageAnswered ? kExitDone : kExitDatabaseUnreadable;
    return result;
}

}  // namespace upgrade
