#include "driver/run_checks.h"

#include "chains/main/main_chain.h"
#include "console/messages.h"
#include "console/stored_text.h"
#include "driver/backup_set.h"
#include "driver/mebibytes.h"
#include "driver/room_estimate.h"
#include "driver/write_access.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// `file` as the system names it: the tool's own directory may hold
// characters beyond ASCII.
bool Exists(platform::FileSystem& files, const std::string& file) {
    return files.StatusFollowingLinks(platform::SystemPath(file)).kind !=
           platform::EntryStatus::Kind::Missing;
}

CheckResult NoWriteAccess(const CheckContext&) {
    std::string line = WriteAccessRefusal();
    if (line.empty()) return std::nullopt;
    return Refusal{kExitNoWriteAccess, std::move(line)};
}

CheckResult Damaged(const char* file, const std::optional<std::string>& finding) {
    if (!finding) return std::nullopt;
    return Refusal{kExitDatabaseDamaged, Text(Message::kDatabaseDamaged, {file, EscapeStoredText(*finding)})};
}

CheckResult MainDatabaseDamaged(const CheckContext& context) {
    return Damaged(kMainDatabaseFile, context.state->mainDamage);
}

CheckResult ArbitrageDatabaseDamaged(const CheckContext& context) {
    return Damaged(kArbitrageDatabaseFile, context.state->arbitrageDamage);
}

CheckResult UnusableVersionTable(const char* file, VersionTable table) {
    if (table != VersionTable::Unreadable && table != VersionTable::UnknownLayout) return std::nullopt;
    return VersionTableRefusal(file, table);
}

CheckResult MainVersionTable(const CheckContext& context) {
    if (!context.state->main) return std::nullopt;
    const MainDatabaseState& main = *context.state->main;
    // A catalogue that cannot be read is a version table that cannot be
    // read now.
    if (main.table == VersionTable::Absent && !main.clientTables) {
        return VersionTableRefusal(kMainDatabaseFile, VersionTable::Unreadable);
    }
    return UnusableVersionTable(kMainDatabaseFile, main.table);
}

CheckResult ForeignMainDatabase(const CheckContext& context) {
    if (!context.state->main || !ForeignOrUnreadable(*context.state->main)) return std::nullopt;
    std::string tables;
    for (const char* table : FirstStepsTables()) {
        tables += (tables.empty() ? std::string() : Text(Message::kTableNameSeparator)) + table;
    }
    return Refusal{kExitForeignDatabase, Text(Message::kForeignMainDatabase, {kMainDatabaseFile, tables})};
}

CheckResult ArbitrageVersionTable(const CheckContext& context) {
    if (!context.state->arbitrage) return std::nullopt;
    return UnusableVersionTable(kArbitrageDatabaseFile, context.state->arbitrage->table);
}

// What the steps need at the run's peak beyond the files; nothing when the
// stored state is not known.
std::optional<uint64_t> StepBytes(const CheckContext& context) {
    const StoredState& state = *context.state;
    if (!state.main || !state.arbitrage) return std::nullopt;
    const int64_t from =
        context.startVersion ? *context.startVersion : state.main->version.value_or(kFallbackStartVersion);
    return EstimatedRunPeak(context.sizes, from, state.arbitrage->version);
}

CheckResult RoomForTheRun(const CheckContext& context) {
    const std::optional<uint64_t> steps = StepBytes(context);
    if (!steps) return std::nullopt;
    const uint64_t stepBytes = *steps;
    // A run that only stamps a version down needs no room.
    if (stepBytes == 0) return std::nullopt;
    return TooLittleRoom(*context.room, context.backupBytes, stepBytes);
}

struct Check {
    CheckPhase phase;
    // The commands it refuses, and whether --status reports what it finds.
    bool upgrade;
    bool restore;
    bool check;
    bool status;
    CheckResult (*run)(const CheckContext&);
};

// In the order a run meets them.
constexpr Check kChecks[] = {
    {CheckPhase::BeforeTheLog, true, false, true, true, MainDatabaseMissing},
    {CheckPhase::BeforeTheLog, false, true, false, false, RestoreDirectoryMissing},
    {CheckPhase::BeforeTheLock, true, false, false, false, NoWriteAccess},
    {CheckPhase::UnderTheLock, true, true, true, true, DatabaseHeld},
    {CheckPhase::OfTheStoredState, true, false, true, false, MainDatabaseDamaged},
    {CheckPhase::OfTheStoredState, true, false, true, false, ArbitrageDatabaseDamaged},
    {CheckPhase::OfTheStoredState, true, false, true, false, MainVersionTable},
    {CheckPhase::OfTheStoredState, true, false, true, false, ForeignMainDatabase},
    {CheckPhase::OfTheStoredState, true, false, true, false, ArbitrageVersionTable},
    {CheckPhase::BeforeTheFirstWrite, true, false, false, true, RoomForTheRun},
    {CheckPhase::BeforeTheFirstWrite, false, false, true, false, TooLittleRoomForTheRehearsal},
};

bool Makes(const Check& check, Command command) {
    switch (command) {
        case Command::Upgrade:
            return check.upgrade;
        case Command::Restore:
            return check.restore;
        case Command::Check:
            return check.check;
        case Command::Status:
            return check.status;
    }
    return false;
}

}  // namespace

CheckResult FirstRefusal(CheckPhase phase, Command command, const CheckContext& context) {
    for (const Check& check : kChecks) {
        if (check.phase != phase || !Makes(check, command)) continue;
        if (CheckResult refusal = check.run(context)) return refusal;
    }
    return std::nullopt;
}

std::vector<Refusal> StatusFindings(CheckPhase phase, const CheckContext& context) {
    std::vector<Refusal> findings;
    for (const Check& check : kChecks) {
        if (check.phase != phase || !check.status) continue;
        if (CheckResult finding = check.run(context)) findings.push_back(std::move(*finding));
    }
    return findings;
}

Refusal VersionTableRefusal(const char* file, VersionTable table, const std::string& changed) {
    if (table == VersionTable::Unreadable) {
        return {kExitVersionTableHeld, Text(Message::kVersionTableUnreadable, {file, changed})};
    }
    return {kExitUnknownVersionTable, Text(Message::kUnknownVersionTable, {file, changed})};
}

namespace {

// The tool's own directory, for a refusal that points there, when it holds
// a main database; empty otherwise.
std::string ToolDirectoryWithADatabase(platform::FileSystem& files) {
    std::string toolDirectory = platform::ExecutableDirectory();
    if (toolDirectory.empty() || !Exists(files, toolDirectory + kMainDatabaseFile)) return {};
    // A root keeps its separator: "D:\\", "/".
    if (toolDirectory.size() > 1 && toolDirectory[toolDirectory.size() - 2] != ':') toolDirectory.pop_back();
    return toolDirectory;
}

}  // namespace

CheckResult MainDatabaseMissing(const CheckContext& context) {
    if (Exists(context.files, kMainDatabaseFile)) return std::nullopt;
    const std::string here = platform::WorkingDirectory();
    const std::string toolDirectory = ToolDirectoryWithADatabase(context.files);
    if (toolDirectory.empty()) {
        return Refusal{kExitNoMainDatabase, Text(Message::kNoMainDatabaseHere, {kMainDatabaseFile, here})};
    }
    return Refusal{kExitNoMainDatabase,
                   Text(Message::kNoMainDatabaseHereButBesideTheTool,
                        {kMainDatabaseFile, here, toolDirectory, platform::ChangeDirectoryCommand(toolDirectory)})};
}

CheckResult RestoreDirectoryMissing(const CheckContext& context) {
    if (Exists(context.files, kMainDatabaseFile) || Exists(context.files, kBackupDirectory)) return std::nullopt;
    const std::string here = platform::WorkingDirectory();
    const std::string toolDirectory = ToolDirectoryWithADatabase(context.files);
    if (toolDirectory.empty()) {
        return Refusal{kExitNoMainDatabase,
                       Text(Message::kNothingToRestoreHere, {kMainDatabaseFile, kBackupDirectory, here})};
    }
    return Refusal{kExitNoMainDatabase, Text(Message::kNothingToRestoreHereButBesideTheTool,
                                             {kMainDatabaseFile, kBackupDirectory, here, toolDirectory,
                                              platform::ChangeDirectoryCommand(toolDirectory)})};
}

CheckResult DatabaseHeld(const CheckContext& context) {
    for (const char* file : kDatabaseFiles) {
        if (Exists(context.files, file) && platform::OpenInAnotherProcess(file)) {
            return Refusal{kExitDatabaseHeld, Text(Message::kDatabaseOpenInAnotherProgram, {file})};
        }
    }
    return std::nullopt;
}

CheckResult TooLittleRoom(DiskRoom& room, uint64_t backupBytes, uint64_t stepBytes) {
    const std::optional<DiskFigures> figures = room.Measure();
    if (!figures) return std::nullopt;
    const uint64_t needed = backupBytes + stepBytes;
    if (figures->available >= needed) return std::nullopt;
    // The parts add up to the whole as shown.
    const uint64_t whole = MebibyteTenths(needed, Rounding::Up);
    const uint64_t backup = MebibyteTenths(backupBytes, Rounding::Up);
    return Refusal{kExitNoRoom,
                   Text(Message::kTooLittleRoom, {platform::WorkingDirectory(), MebibyteTenthsText(whole),
                                                  MebibyteTenthsText(backup), MebibyteTenthsText(whole - backup),
                                                  Mebibytes(figures->available, Rounding::Down)})};
}

CheckResult TooLittleRoomForTheRehearsal(const CheckContext& context) {
    const std::optional<uint64_t> steps = StepBytes(context);
    if (!steps || *steps == 0) return std::nullopt;
    const std::optional<DiskFigures> figures = context.room->Measure();
    if (!figures || figures->available >= *steps) return std::nullopt;
    const std::filesystem::path folder = platform::SystemPath(platform::WorkingDirectory()).parent_path();
    return Refusal{kExitNoRoom, Text(Message::kTooLittleRoomForTheSteps,
                                     {platform::NarrowName(folder), Mebibytes(*steps, Rounding::Up),
                                      Mebibytes(figures->available, Rounding::Down)})};
}

}  // namespace upgrade
