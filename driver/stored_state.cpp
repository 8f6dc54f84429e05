/*
 * Turns the answers of two open connections into one StoredState, whose unset parts show how far
 * the reading came. ReadStoredState returns early at damage, a refused version table or a foreign
 * main file, so a caller must rule these out before it dereferences `main` or `arbitrage`. The
 * version readers hand FindVersionTable a lambda that stores the values and tells whether the
 * query was refused.
 */
#include "driver/stored_state.h"

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/common/row_loop.h"
#include "chains/main/main_chain.h"
#include "console/stored_text.h"

namespace upgrade {
namespace {

bool Refuses(VersionTable table) { return table == VersionTable::Unreadable || table == VersionTable::UnknownLayout; }

}  // namespace

std::optional<std::string> QuickCheckFinding(DbConnection& db) {
    std::optional<std::string> finding;
    ForEachRow(db, kQuickCheck, [&](DbResultSet& row) {
        if (finding) return;
        const char* text = row.GetString(0);
        // A null text becomes an empty finding, which still counts as damage because it is set and
        // is not "ok".
        finding = text != nullptr ? text : "";
    });
    // An unset finding does not equal "ok", so a check without rows falls through and returns
    // unset, meaning no damage.
    if (finding == "ok") return std::nullopt;
    return finding;
}

MainDatabaseState ReadMainDatabaseState(DbConnection& main) {
    MainDatabaseState state;
    state.table = FindVersionTable(main, [&] {
        const MainVersionRead read = ReadMainVersion(main);
        // The values are stored before the refusal is reported, so those of a refused read are
        // kept too.
        state.version = read.version;
        state.productVersion = read.productVersion;
        state.versionLineValue = read.versionLineValue;
        return !read.refused;
    });
    return state;
}

ArbitrageDatabaseState ReadArbitrageDatabaseState(DbConnection& arbitrage) {
    ArbitrageDatabaseState state;
    state.table = FindVersionTable(arbitrage, [&] {
        const ArbitrageVersionRead read = ReadArbitrageVersion(arbitrage);
        state.version = read.version;
        return !read.refused;
    });
    return state;
}

std::string ClientVersionLine(const MainDatabaseState& state) {
    return "dbversion: " + std::to_string(state.versionLineValue) +
           ", product version: " + EscapeStoredText(state.productVersion);
}

bool ForeignOrUnreadable(const MainDatabaseState& state) {
    // Needs `clientTables` filled in first, as ReadStoredState does: straight from
    // ReadMainDatabaseState it is unset, and an absent version table would then always give true.
    return state.table == VersionTable::Absent && (!state.clientTables || *state.clientTables == 0);
}

StoredState ReadStoredState(DbConnection& main, DbConnection& arbitrage) {
    StoredState state;
    state.mainDamage = QuickCheckFinding(main);
    if (state.mainDamage) return state;
    state.arbitrageDamage = QuickCheckFinding(arbitrage);
    if (state.arbitrageDamage) return state;
    state.main = ReadMainDatabaseState(main);
    if (Refuses(state.main->table)) return state;
    // A readable version table is the client's; without one, the steps
    // would create the client's tables in any file the name leads to.
    if (state.main->table == VersionTable::Absent) {
        state.main->clientTables = QueryFirstInteger(main, FirstStepsTablesQuery().c_str());
        if (ForeignOrUnreadable(*state.main)) return state;
    }
    // An absent arbitrage version table does not end the reading; callers find it in `table`.
    state.arbitrage = ReadArbitrageDatabaseState(arbitrage);
    return state;
}

}  // namespace upgrade
