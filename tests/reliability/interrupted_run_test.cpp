// Runs of the tool killed after k statements and then run again to the end:
// both files stay sound, take their versions and hold exactly what a run
// that was never interrupted leaves, every table and value alike. Each step
// is one transaction with the record of where the next run starts, so the
// run after a kill sends again only the step that was cut off.
//
// DBUPGRADE_INTERRUPTION_POINTS sets how many values of k each sample pair
// tries (a handful by default; scripts/reliability-long.sh asks for more).
// Two places may fall on the same k; each is killed all the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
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
    // Whether a run sends arbitrage step 0, which creates the position table:
    // the pair's arbitrage database has no version yet.
    bool sendsStepZero;
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.main << " + " << sample.arbitrage; }

int InterruptionPoints() {
    const char* value = std::getenv("DBUPGRADE_INTERRUPTION_POINTS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 4;
}

// Where a run is killed: at the `ordinal`-th of `of` points spread evenly
// over a chain's Execute calls, at the main version stamp, right after the
// commit of arbitrage step 0, at the last statement, or inside the
// `ordinal`-th of `of` open transactions taken evenly from all "Begin
// Transaction;".
enum class Place { InTheMainChain, InTheArbitrageChain, AtTheMainStamp, AfterStepZero, AtTheLastStatement, InATransaction };

struct KillPoint {
    Place place;
    int ordinal = 0;
    int of = 0;
};

// The Execute number of `point` in the statement log of an uninterrupted run.
long ExecuteNumber(const std::vector<LoggedStatement>& log, const KillPoint& point) {
    long count = 0, mainEnd = 0, positionTableCommitted = 0;
    std::vector<long> insideTransactions;
    for (const LoggedStatement& statement : log) {
        if (statement.query) continue;
        ++count;
        if (statement.text == kMainStamp) mainEnd = count;
        if (statement.text.rfind("create table arpos(", 0) == 0) positionTableCommitted = count + 1;
        if (statement.text == "Begin Transaction;") insideTransactions.push_back(count + 1);
    }
    switch (point.place) {
        case Place::InTheMainChain:
            return std::max(1L, mainEnd * point.ordinal / (point.of + 1));
        case Place::InTheArbitrageChain:
            return mainEnd + std::max(1L, (count - mainEnd) * point.ordinal / (point.of + 1));
        case Place::AtTheMainStamp:
            return mainEnd;
        case Place::AfterStepZero:
            return positionTableCommitted;
        case Place::AtTheLastStatement:
            return count;
        case Place::InATransaction:
            return insideTransactions[static_cast<size_t>(point.ordinal) * insideTransactions.size() /
                                      static_cast<size_t>(point.of)];
    }
    return 0;
}

void Build(const Sample& sample, const fs::path& directory) {
    testing_db::BuildDatabase(directory / kMainFile, sample.main);
    testing_db::BuildDatabase(directory / kArbitrageFile, sample.arbitrage);
}

// The run that was never interrupted, made once per sample pair and process.
struct Reference {
    ScratchDirectory dir;
    reliability::Outcome outcome;
    std::vector<LoggedStatement> statements;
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
        reference->statements = reliability::ReadStatementLog(log);
    }
    return *reference;
}

struct Interruption {
    Sample sample;
    KillPoint point;
};

std::string PlaceName(Place place) {
    switch (place) {
        case Place::InTheMainChain: return "InTheMainChain";
        case Place::InTheArbitrageChain: return "InTheArbitrageChain";
        case Place::AtTheMainStamp: return "AtTheMainStamp";
        case Place::AfterStepZero: return "AfterStepZero";
        case Place::AtTheLastStatement: return "AtTheLastStatement";
        case Place::InATransaction: return "InATransaction";
    }
    return "";
}

std::string KillPointName(const KillPoint& point) {
    return PlaceName(point.place) + (point.of > 0 ? std::to_string(point.ordinal) + "of" + std::to_string(point.of) : "");
}

void PrintTo(const Interruption& interruption, std::ostream* out) {
    PrintTo(interruption.sample, out);
    *out << ", killed " << KillPointName(interruption.point);
}

// The kill points of each sample pair: only places its run has.
std::vector<Interruption> AllInterruptions() {
    const Sample samples[] = {{"main_v30", "arbitrage_initial", true}, {"main_v30", "arbitrage_v28", false}};
    const int points = InterruptionPoints();
    const int perChain = std::max(1, points / 2);
    const int inside = std::max(1, points / 4);
    std::vector<Interruption> all;
    for (const Sample& sample : samples) {
        for (int i = 1; i <= perChain; ++i) {
            all.push_back({sample, {Place::InTheMainChain, i, perChain}});
            all.push_back({sample, {Place::InTheArbitrageChain, i, perChain}});
        }
        all.push_back({sample, {Place::AtTheMainStamp}});
        if (sample.sendsStepZero) all.push_back({sample, {Place::AfterStepZero}});
        all.push_back({sample, {Place::AtTheLastStatement}});
        for (int i = 0; i < inside; ++i) all.push_back({sample, {Place::InATransaction, i, inside}});
    }
    return all;
}

class InterruptedRunTest : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRunTest, RunAgainRecoversTheUsersData) {
    const Sample sample = GetParam().sample;
    const Reference& reference = ReferenceOf(sample);
    const long k = ExecuteNumber(reference.statements, GetParam().point);
    ASSERT_GE(k, 1) << "no such place in the uninterrupted run";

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
                             return std::string(info.param.sample.arbitrage) + "_" + KillPointName(info.param.point);
                         });

}  // namespace
