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
    report += opening == Opening::Missing ? "  missing\n" : "  cannot be opened\n";
    return false;
}

// A warning line of the report, which the result counts.
void Warn(std::string& report, DatabaseStatus& status, const std::string& text) {
    report += "  warning: " + text + "\n";
    status.warning = true;
}

void AddStepsLine(const std::vector<Step>& steps, int64_t version, std::string& report, DatabaseStatus& status) {
    for (const Step* step : StepsToSend(steps, version)) status.stepsToSend.push_back(step->number);
    const std::vector<int>& numbers = status.stepsToSend;
    if (numbers.empty()) {
        report += "  a plain run sends no step\n";
        return;
    }
    report += "  a plain run sends " + std::to_string(numbers.size()) + (numbers.size() == 1 ? " step: " : " steps: ") +
              StepRanges(numbers) + "\n";
}

// What a run refuses without sending a step: a file the engine's quick
// check finds damaged (the same read-only check a run makes first), or a
// version table it cannot read.
void AddDamageWarning(DbConnection& db, std::string& report, DatabaseStatus& status) {
    const std::optional<std::string> finding = QuickCheckFinding(db);
    if (!finding) return;
    Warn(report, status,
         "damaged: the engine's check found \"" + EscapeStoredText(*finding) +
             "\"; a run refuses it (exit status 9): keep the file for support");
}

void AddStepsLineOf(const std::vector<Step>& steps, VersionTable table, int64_t version, std::string& report,
                    DatabaseStatus& status) {
    if (table == VersionTable::UnknownLayout) {
        Warn(report, status,
             "a run refuses a version table it cannot read and sends no step (exit status 9): keep the file for "
             "support");
        return;
    }
    AddStepsLine(steps, version, report, status);
}

void AddNewerWarning(int32_t targetVersion, std::string& report, DatabaseStatus& status) {
    Warn(report, status, "newer than this tool: a run would store " + std::to_string(targetVersion) + " over it");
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
        Warn(report, status, "its tables cannot be read");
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
            if (!differences.empty()) differences += "; ";
            differences += gap;
        }
    }
    if (!differences.empty()) Warn(report, status, differences);
    if (gaps.empty()) {
        report += "  holds every table and column this tool brings it to\n";
        return;
    }
    if (!atFinalVersion) {
        report += "  lacks " + std::to_string(gaps.size()) +
                  " of the tables and columns this tool brings it to (a run adds them)\n";
        return;
    }
    std::string names;
    for (const std::string& gap : gaps) names += (names.empty() ? "" : ", ") + gap;
    if (!startVersionSendsSteps) {
        Warn(report, status,
             "lacks " + names + ": a plain run sends no step that adds them; keep " + kRunLogFile + " for support");
        return;
    }
    const std::string first = std::to_string(FirstStepOfTheGaps(layout, schema));
    Warn(report, status,
         "lacks " + names + ": a plain run sends no step that adds them; dbupgrade " + first + " sends the steps from " +
             first + " on again, or dbupgrade --restore puts a backup back");
}

// "NAME (WHAT)" with the file a followed link names.
std::string Heading(const char* name, const char* what) {
    const std::string note = LinkNote(LocateDatabase(platform::SystemFileSystem(), name));
    return std::string(name) + " (" + what + (note.empty() ? "" : ", " + note) + ")\n";
}

// The main database as a run reads it, from the fallback version when it
// gives no row; `state` gets what was read.
bool ReportMainDatabase(DbConnection& db, std::string& report, MainDatabaseState& state, DatabaseStatus& status) {
    report += Heading(kMainDatabaseFile, "main database");
    if (!Opened(db, kMainDatabaseFile, report)) return false;
    AddDamageWarning(db, report, status);
    state = ReadMainDatabaseState(db);
    if (state.table == VersionTable::Unreadable) {
        report += "  cannot be queried\n";
        return false;
    }
    int64_t version = kFallbackStartVersion;
    bool runStoresVersion = true;
    if (state.table == VersionTable::Absent) {
        report += "  no version table\n";
        runStoresVersion = false;
    } else if (state.table == VersionTable::UnknownLayout) {
        report += "  version row cannot be read\n";
    } else if (state.version) {
        version = *state.version;
        status.storedVersion = version;
        report += "  stored version " + std::to_string(version) + ", product version " +
                  EscapeStoredText(state.productVersion) + "\n";
    } else {
        report += "  no version row\n";
        runStoresVersion = false;
    }
    report += "  this tool brings it to " + std::to_string(kMainDatabaseVersion) + "\n";
    AddStepsLineOf(MainChainSteps(), state.table, version, report, status);
    if (version > kMainDatabaseVersion) AddNewerWarning(kMainDatabaseVersion, report, status);
    if (!runStoresVersion) {
        Warn(report, status,
             "with no version row a run cannot store " + std::to_string(kMainDatabaseVersion) +
                 ": every run would send every step again");
    }
    AddLayoutLine(db, MainDatabaseLayout(), version >= kMainDatabaseVersion, true, report, status);
    return true;
}

// The arbitrage database as a run reads it: a version table or row that is
// missing is set up with version 0, and a missing file is created; `state`
// gets what was read.
bool ReportArbitrageDatabase(DbConnection& db, std::string& report, ArbitrageDatabaseState& state,
                             DatabaseStatus& status) {
    report += Heading(kArbitrageDatabaseFile, "arbitrage database");
    // An older client has none: a run creates it, and sends it every step.
    const Opening opening = OpenExisting(db, kArbitrageDatabaseFile);
    if (opening == Opening::Missing) {
        report += "  not there yet: a plain run creates it\n";
        state.table = VersionTable::Absent;
        for (const Step* step : StepsToSend(ArbitrageChainSteps(), 0)) status.stepsToSend.push_back(step->number);
        return true;
    }
    if (opening == Opening::Failed) {
        report += "  cannot be opened\n";
        return false;
    }
    AddDamageWarning(db, report, status);
    state = ReadArbitrageDatabaseState(db);
    if (state.table == VersionTable::Unreadable) {
        report += "  cannot be queried\n";
        return false;
    }
    int64_t version = 0;
    std::string versionLine;
    if (state.table == VersionTable::Absent) {
        versionLine = "  no version table yet (a run creates it)\n";
    } else if (state.table == VersionTable::UnknownLayout) {
        versionLine = "  version row cannot be read\n";
    } else if (!state.version) {
        versionLine = "  no version row yet (a run adds it)\n";
    } else {
        version = *state.version;
        status.storedVersion = version;
        versionLine = "  stored version " + std::to_string(version) + "\n";
    }
    bool positionTableExists = false;
    if (version <= 0) {
        const std::optional<int64_t> tables = QueryFirstInteger(db, kPositionTableQuery);
        if (!tables) {
            report += "  cannot be queried\n";
            return false;
        }
        positionTableExists = *tables != 0;
    }
    report += versionLine;
    report += "  this tool brings it to " + std::to_string(kArbitrageDatabaseVersion) + "\n";
    AddStepsLineOf(ArbitrageChainSteps(), state.table, version, report, status);
    if (version > kArbitrageDatabaseVersion) AddNewerWarning(kArbitrageDatabaseVersion, report, status);
    if (positionTableExists) {
        Warn(report, status,
             "table arpos exists already: a run would fail step 0 and never store " +
                 std::to_string(kArbitrageDatabaseVersion) + ": every run would send the arbitrage steps again");
    }
    AddLayoutLine(db, ArbitrageDatabaseLayout(), version >= kArbitrageDatabaseVersion, false, report, status);
    return true;
}

std::string LastRunLine() {
    const std::optional<LastRun> run = ReadLastRun();
    std::string line = std::string(kRunLogFile) + ": ";
    if (run && run->log != kRunLogFile) {
        line = run->log + " (the run could not write " + kRunLogFile + " here): ";
    }
    // The lock tells a run in progress from one that was killed, which the
    // log alone cannot: neither has a closing line yet.
    if (RunInProgress()) {
        // The run holding the lock may be a rehearsal.
        const std::optional<LastRun> current = ReadLastRun(LoggedRuns::All);
        if (current && !current->started.empty() && !current->finished) {
            return line + "a run is in progress (started " + current->started + ")\n";
        }
        return line + "a run is in progress (its start is not recorded)\n";
    }
    if (!run) return line + "cannot be read\n";
    if (run->started.empty()) return line + "no run recorded yet\n";
    line += "last run " + run->started;
    if (!run->finished) return line + ", did not finish: run dbupgrade again to continue\n";
    return line + ", exit status " + std::to_string(run->exitStatus) + "\n";
}

}  // namespace

std::string StepRanges(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string ranges;
    for (size_t first = 0; first < numbers.size();) {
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
    std::string report = "dbupgrade " DBUPGRADE_VERSION " status\n\n";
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
