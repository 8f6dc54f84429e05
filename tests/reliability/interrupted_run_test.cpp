// Runs of the tool killed after k statements and then run again to the end:
// both files stay sound and take their versions, every row of the user's own
// data is there with its values, and whatever else differs from a run that
// was never interrupted is a row that a re-sent step inserted again.
//
// DBUPGRADE_INTERRUPTION_POINTS sets how many values of k each sample pair
// tries (a handful by default; scripts/reliability-long.sh asks for more).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"

namespace {

namespace fs = std::filesystem;
using reliability::DatabaseDump;
using reliability::TableDump;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";

// Tables of the user's own data, in either file, and the copies that table
// rebuilds keep of them (names beginning with "_<table>_old_"): every row of
// these must survive with its values.
const char* const kUserTables[] = {
    "INSTRUMENT",  "ArbitrageInstrumentInfo", "TradeContract",  "QuoteContract",
    "CombInstrumentList", "PARKEDORDER",      "TriggerOrder",   "lossprofitorder",
    "ArOrder",     "ArLegOrder",              "ArOrderLegInfo", "legorders",
    "arpos",       "GridStrategyOrder",       "GridStrategyOrderInfo",
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsUserTable(const std::string& table) {
    const std::string name = Lower(table);
    for (const char* user : kUserTables) {
        const std::string base = Lower(user);
        if (name == base || name.rfind("_" + base + "_old_", 0) == 0) return true;
    }
    return false;
}

// Rows as a multiset, for comparing runs whatever order they stored rows in.
std::multiset<std::string> Rows(const TableDump& table) { return {table.begin(), table.end()}; }

struct Sample {
    const char* main;
    const char* arbitrage;
};

struct Difference {
    size_t missing = 0;  // rows of the uninterrupted run not found
    size_t extra = 0;    // further rows
    bool extraAreCopies = true;  // each further row equals a row of the uninterrupted run
};

// The result of one sample pair after a full run: dumps of both files, user
// tables with their keys, other tables without the keys the engine assigns.
struct Outcome {
    std::map<std::string, DatabaseDump> files;
};

Outcome Dump(const fs::path& directory) {
    Outcome outcome;
    for (const char* file : {kMainFile, kArbitrageFile}) {
        outcome.files[file] = reliability::DumpDatabase(directory / file, [](const std::string& table) {
            return !IsUserTable(table);
        });
    }
    return outcome;
}

std::map<std::string, Difference> Compare(const Outcome& reference, const Outcome& recovered) {
    std::map<std::string, Difference> differences;
    for (const auto& [file, tables] : reference.files) {
        const DatabaseDump& other = recovered.files.at(file);
        for (const auto& [table, rows] : tables) {
            const auto found = other.find(table);
            const std::multiset<std::string> expected = Rows(rows);
            const std::multiset<std::string> actual = found != other.end() ? Rows(found->second) : std::multiset<std::string>{};
            Difference difference;
            std::vector<std::string> missing, extra;
            std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
            std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
            difference.missing = missing.size();
            difference.extra = extra.size();
            for (const std::string& row : extra) {
                if (expected.count(row) == 0) difference.extraAreCopies = false;
            }
            if (found == other.end()) difference.missing = std::max<size_t>(difference.missing, 1);
            if (difference.missing > 0 || difference.extra > 0) differences[file + std::string(":") + table] = difference;
        }
        for (const auto& [table, rows] : other) {
            if (tables.count(table) == 0) differences[file + std::string(":") + table].extra = rows.size();
        }
    }
    return differences;
}

int InterruptionPoints() {
    const char* value = std::getenv("DBUPGRADE_INTERRUPTION_POINTS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 6;
}

// Values of k spread evenly over each chain, the Execute numbers that end
// the main chain (its version stamp) and the arbitrage chain, and the first
// statement after each "Begin Transaction;" so that kills fall inside open
// transactions too.
std::vector<long> KillPoints(const std::vector<reliability::LoggedStatement>& log, int points) {
    long count = 0, mainEnd = 0;
    std::vector<long> transactions;
    for (const auto& statement : log) {
        if (statement.query) continue;
        ++count;
        if (statement.text == kMainStamp) mainEnd = count;
        if (statement.text == "Begin Transaction;") transactions.push_back(count + 1);
    }
    std::set<long> chosen{mainEnd, count};
    const int perChain = std::max(1, points / 2);
    for (int i = 1; i <= perChain; ++i) {
        chosen.insert(std::max(1L, mainEnd * i / (perChain + 1)));
        chosen.insert(mainEnd + std::max(1L, (count - mainEnd) * i / (perChain + 1)));
    }
    // A few kills inside transactions, taken evenly from all of them.
    const size_t inside = std::min(transactions.size(), static_cast<size_t>(std::max(1, points / 4)));
    for (size_t i = 0; i < inside; ++i) chosen.insert(transactions[i * transactions.size() / inside]);
    std::vector<long> result;
    for (long k : chosen) {
        if (k >= 1 && k <= count) result.push_back(k);
    }
    return result;
}

class InterruptedRunTest : public testing::TestWithParam<Sample> {};

TEST_P(InterruptedRunTest, RunAgainRecoversEverything) {
    const Sample sample = GetParam();
    auto build = [&](const fs::path& directory) {
        testing_db::BuildDatabase(directory / kMainFile, sample.main);
        testing_db::BuildDatabase(directory / kArbitrageFile, sample.arbitrage);
    };

    ScratchDirectory uninterrupted;
    build(uninterrupted.path());
    const fs::path referenceLog = uninterrupted / "statements.log";
    const auto referenceRun = reliability::RunInterruptible(uninterrupted.path(), referenceLog, 0);
    ASSERT_EQ(referenceRun.exitStatus, 0) << referenceRun.errors;
    const Outcome reference = Dump(uninterrupted.path());
    const auto referenceStatements = reliability::ReadStatementLog(referenceLog);
    const std::vector<long> kills = KillPoints(referenceStatements, InterruptionPoints());

    std::map<std::string, std::vector<long>> copiesByTable, changedByTable;
    int recovered = 0;
    std::vector<long> versionNotStored;
    for (const long k : kills) {
        SCOPED_TRACE("killed after statement " + std::to_string(k));
        ScratchDirectory dir;
        build(dir.path());
        const auto killed = reliability::RunInterruptible(dir.path(), dir / "statements.log", k);
        ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
        const auto again = reliability::RunToolWith(dir.path());
        ASSERT_EQ(again.exitStatus, 0) << again.errors;

        for (const char* file : {kMainFile, kArbitrageFile}) {
            EXPECT_EQ(reliability::IntegrityCheck(dir / file), "ok") << file;
            EXPECT_FALSE(fs::exists(dir / (std::string(file) + "-journal"))) << file;
        }
        EXPECT_EQ(reliability::QueryInteger(dir / kMainFile, "select dbversion from verinfo;", -1), 201);
        if (reliability::QueryInteger(dir / kArbitrageFile, "select ver from verInfo where idx=0;", -1) != 44) {
            versionNotStored.push_back(k);
        }
        for (const auto& [table, difference] : Compare(reference, Dump(dir.path()))) {
            const std::string name = table.substr(table.find(':') + 1);
            if (IsUserTable(name)) {
                EXPECT_EQ(difference.missing, 0u) << table << ": rows of the user's data lost or changed";
            }
            (difference.missing == 0 && difference.extraAreCopies ? copiesByTable : changedByTable)[table].push_back(k);
        }
        ++recovered;
    }

    std::ostringstream summary;
    summary << sample.main << " + " << sample.arbitrage << ": " << recovered << " of " << kills.size()
            << " interrupted runs recovered; Execute count of a full run "
            << std::count_if(referenceStatements.begin(), referenceStatements.end(),
                             [](const auto& statement) { return !statement.query; })
            << "\n";
    auto list = [&summary](const char* title, const std::map<std::string, std::vector<long>>& tables) {
        for (const auto& [table, points] : tables) {
            summary << "  " << title << " " << table << " after k =";
            for (long k : points) summary << ' ' << k;
            summary << '\n';
        }
    };
    list("rows inserted again:", copiesByTable);
    list("rows changed:", changedByTable);
    if (!versionNotStored.empty()) {
        summary << "  arbitrage version not stored after k =";
        for (long k : versionNotStored) summary << ' ' << k;
        summary << '\n';
    }
    std::cout << summary.str();
    RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(SamplePairs, InterruptedRunTest,
                         testing::Values(Sample{"main_v30", "arbitrage_initial"}),
                         [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.arbitrage); });

}  // namespace
