// What the databases hold before a run, read once with queries alone and
// without printing anything: the engine's quick check of each file, each
// version table and version row (the row is also where a run cut off
// recorded the step to continue with) and, for a main database without a
// version table, whether it is the client's at all. The run's checks and
// its start version, and --status, take their answers from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chains/common/version_table.h"
#include "library/vemradb.h"

namespace upgrade {

inline constexpr char kQuickCheck[] = "pragma quick_check;";

struct MainDatabaseState {
    VersionTable table = VersionTable::Readable;
    // The version row's column 0 in full, from the last cursor the version
    // query gave, whatever its result: the start version of a plain run;
    // nothing when there was no row.
    std::optional<int64_t> version;
    // Column 1 as text, and column 0 as GetInt reads it: the client's
    // version line shows both.
    std::string productVersion;
    int32_t versionLineValue = 0;
    // Asked only without a version table: how many of the tables the first
    // steps change the file holds; nothing when the catalogue cannot say.
    std::optional<int64_t> clientTables;
};

struct ArbitrageDatabaseState {
    VersionTable table = VersionTable::Readable;
    std::optional<int64_t> version;
};

// The run's reading, in the order it is sent: both quick checks, then the
// main database, then the arbitrage one. It ends at the first answer that
// refuses the run, so that nothing more is sent to a damaged or foreign file
// or past a version table that cannot be read; what was not read is nothing.
struct StoredState {
    std::optional<std::string> mainDamage;
    std::optional<std::string> arbitrageDamage;
    std::optional<MainDatabaseState> main;
    std::optional<ArbitrageDatabaseState> arbitrage;
};

StoredState ReadStoredState(DbConnection& main, DbConnection& arbitrage);

// The engine's first finding when its quick check finds `db` damaged. A
// refused check, or one that gives no row, means an engine without it.
std::optional<std::string> QuickCheckFinding(DbConnection& db);

// The version query and, after a refusal, the catalogue.
MainDatabaseState ReadMainDatabaseState(DbConnection& main);
ArbitrageDatabaseState ReadArbitrageDatabaseState(DbConnection& arbitrage);

// The client's own version line for what the main database's version query
// read, "dbversion: N, product version: TEXT", without a line end.
std::string ClientVersionLine(const MainDatabaseState& state);

// Whether a main database without a readable version table is to be refused:
// the catalogue cannot be read, or it holds none of the client's tables.
bool ForeignOrUnreadable(const MainDatabaseState& state);

}  // namespace upgrade
