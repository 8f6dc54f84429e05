// Runs of the tool killed after k statements and then run again to the end:
// both files stay sound, take their versions and hold exactly what a run
// that was never interrupted leaves, every table and value alike. Each step
// is one transaction with the record of where the next run starts, so the
// run after a kill sends again only the step that was cut off.
//
// DBUPGRADE_INTERRUPTION_POINTS sets how many values of k each sample pair
// tries (a handful by default; scripts/reliability-long.sh asks for more).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tests/reliability/reliability_support.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using reliability::LoggedStatement;
using testing_db::ScratchDirectory;

constexpr char kMainFile[] = "vemradb.dat";
constexpr char kArbitrageFile[] = "VarUruzuvozi.dat";
constexpr char kMainStamp[] = "update verinfo set dbversion=201;";

struct Sample {
    const char* main;
    const char* arbitrage;
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.main << " + " << sample.arbitrage; }

int InterruptionPoints() {
    const char* value = std::getenv("DBUPGRADE_INTERRUPTION_POINTS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 4;
}

// Values of k spread evenly over each chain, the Execute numbers of the
// main version stamp, of the commit of arbitrage step 0 and of the last
// statement, and statements inside open transactions, taken evenly from all
// "Begin Transaction;".
std::vector<long> KillPoints(const std::vector<LoggedStatement>& log, int points) {
    long count = 0, mainEnd = 0, positionTableCommitted = 0;
    std::vector<long> insideTransactions;
    for (const LoggedStatement& statement : log) {
        if (statement.query) continue;
        ++count;
        if (statement.text == kMainStamp) mainEnd = count;
        if (statement.text.rfind("create table arpos(", 0) == 0) positionTableCommitted = count + 1;
        if (statement.text == "Begin Transaction;") insideTransactions.push_back(count + 1);
    }
    std::set<long> chosen{mainEnd, positionTableCommitted, count};
    const int perChain = std::max(1, points / 2);
    for (int i = 1; i <= perChain; ++i) {
        chosen.insert(std::max(1L, mainEnd * i / (perChain + 1)));
        chosen.insert(mainEnd + std::max(1L, (count - mainEnd) * i / (perChain + 1)));
    }
    const size_t inside = std::min(insideTransactions.size(), static_cast<size_t>(std::max(1, points / 4)));
    for (size_t i = 0; i < inside; ++i) chosen.insert(insideTransactions[i * insideTransactions.size() / inside]);
    std::vector<long> result;
    for (const long k : chosen) {
        if (k >= 1 && k <= count) result.push_back(k);
    }
    return result;
}

void Build(const Sample& sample, const fs::path& directory) {
    testing_db::BuildDatabase(directory / kMainFile, sample.main);
    testing_db::BuildDatabase(directory / kArbitrageFile, sample.arbitrage);
}

// The run that was never interrupted, made once per sample pair and process.
struct Reference {
    ScratchDirectory dir;
    reliability::Outcome outcome;
    std::vector<long> kills;
};

const Reference& ReferenceOf(const Sample& sample) {
    static std::map<std::string, std::unique_ptr<Reference>> references;
    std::unique_ptr<Reference>& reference = references[std::string(sample.main) + "+" + sample.arbitrage];
    if (reference == nullptr) {
        reference = std::make_unique<Reference>();
        Build(sample, reference->dir.path());
        const fs::path log = reference->dir / "statements.log";
        const auto run = reliability::RunInterruptible(reference->dir.path(), log, 0);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        reference->outcome = reliability::DumpOutcome(reference->dir.path());
        reference->kills = KillPoints(reliability::ReadStatementLog(log), InterruptionPoints());
    }
    return *reference;
}

// One kill point of one sample pair: the `index`-th value of k.
struct Interruption {
    Sample sample;
    size_t index;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
    PrintTo(interruption.sample, out);
    *out << ", kill point " << interruption.index;
}

std::vector<Interruption> AllInterruptions() {
    const Sample samples[] = {{"main_v30", "arbitrage_initial"}, {"main_v30", "arbitrage_v28"}};
    // KillPoints gives at most this many values.
    const int points = InterruptionPoints();
    const size_t most = static_cast<size_t>(2 * std::max(1, points / 2) + 3 + std::max(1, points / 4));
    std::vector<Interruption> all;
    for (const Sample& sample : samples) {
        for (size_t index = 0; index < most; ++index) all.push_back({sample, index});
    }
    return all;
}

class InterruptedRunTest : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRunTest, RunAgainRecoversTheUsersData) {
    const Sample sample = GetParam().sample;
    const Reference& reference = ReferenceOf(sample);
    if (GetParam().index >= reference.kills.size()) GTEST_SKIP() << "fewer kill points for this pair";
    const long k = reference.kills[GetParam().index];

    ScratchDirectory dir;
    Build(sample, dir.path());
    const auto killed = reliability::RunInterruptible(dir.path(), dir / "statements.log", k);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
    const auto again = testing_db::RunTool(dir.path());
    ASSERT_EQ(again.exitStatus, 0) << again.errors;

    for (const char* file : {kMainFile, kArbitrageFile}) {
        EXPECT_EQ(reliability::IntegrityCheck(dir / file), "ok") << file;
        EXPECT_FALSE(fs::exists(dir / (std::string(file) + "-journal"))) << file;
    }
    EXPECT_EQ(reliability::QueryInteger(dir / kMainFile, "select dbversion from verinfo;", -1), 201);
    EXPECT_EQ(reliability::QueryInteger(dir / kArbitrageFile, "select ver from verInfo where idx=0;", -1), 44);

    // One line per kill, for scripts/reliability-long.sh to gather.
    std::ostringstream summary;
    summary << "interrupted " << sample.main << " + " << sample.arbitrage << " after k = " << k << ":";
    const auto differences = reliability::CompareOutcomes(reference.outcome, reliability::DumpOutcome(dir.path()));
    summary << " " << (differences.empty() ? "as never interrupted" : reliability::Describe(differences));
    EXPECT_TRUE(differences.empty()) << summary.str();
    std::cout << summary.str() << '\n';
}

INSTANTIATE_TEST_SUITE_P(KillPoints, InterruptedRunTest, testing::ValuesIn(AllInterruptions()),
                         [](const testing::TestParamInfo<Interruption>& info) {
                             return std::string(info.param.sample.arbitrage) + "_" + std::to_string(info.param.index);
                         });

}  // namespace
