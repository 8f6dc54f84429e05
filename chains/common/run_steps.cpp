#include "chains/common/run_steps.h"

#include <algorithm>
#include <cstring>

#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

bool IsOwnTransactionStatement(const char* statement) {
    for (const char* own : {kBeginTransaction, kCommitTransaction, kRollbackTransaction}) {
        if (std::strcmp(statement, own) == 0) return true;
    }
    return false;
}

// What the connections of one step share: the step, the room to ask after a
// failure, the chain's progress, the step's reports and the stop once one
// is found.
struct StepState {
    StepState(int step, DiskRoom& room, Progress& progress) : step(step), room(room), progress(progress), reports(step) {}

    const int step;
    DiskRoom& room;
    Progress& progress;
    StepReports reports;
    std::optional<StepStop> stop;
};

// One of the run's connections as a step's body sees it.
//
// While the connection is in the step's transaction, a procedure's own
// "Begin", "Commit" and "Rollback Transaction;" would end that transaction
// half way: they are not sent and count as succeeded. A statement of the
// body that fails there is followed by "Begin Transaction;" on the
// connection itself, which the engine refuses while the step's transaction
// lives; when it is accepted the engine had ended that transaction on its
// own, and what the step sent before is lost: the new transaction is rolled
// back and the step stopped. After any failed statement the room left on
// the disk is asked too. Once the step is stopped nothing more of it reaches
// the engine: every call is refused unsent. Its reports are the step's.
class StepConnection final : public ChainConnection {
public:
    StepConnection(ChainConnection& connection, StepState& state)
        : ChainConnection(connection, state.reports), state_(state) {}

    int Execute(const char* statement) override {
        if (state_.stop) return 1;
        if (inTransaction_ && IsOwnTransactionStatement(statement)) return 0;
        const int result = Timed([&] { return target().Execute(statement); });
        if (result != 0) CheckAfterFailure(statement);
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        if (state_.stop) return 1;
        return Timed([&] { return target().Query(statement, cursor); });
    }
    void RowVisited() override { state_.progress.RowVisited(); }

    // The step's own transaction statements and record, sent to the
    // connection itself; each gives false when it was refused.
    bool Begin(const char* begin) {
        inTransaction_ = Timed([&] { return target().Execute(begin); }) == 0;
        return inTransaction_;
    }
    bool Record(const std::string& record) {
        return Timed([&] { return target().Execute(record.c_str()); }) == 0;
    }
    // True also when the connection is not in the step's transaction.
    bool Commit() {
        if (!inTransaction_) return true;
        inTransaction_ = Timed([&] { return target().Execute(kCommitTransaction); }) != 0;
        return !inTransaction_;
    }
    // A rollback's result is not looked at: the run stops after it, or the
    // step's failure is reported as it is.
    void RollBack() {
        if (inTransaction_) target().Execute(kRollbackTransaction);
        inTransaction_ = false;
    }

private:
    // A statement the engine takes long over (a file another program holds,
    // or work) is said on the progress line while it runs.
    template <typename Call>
    int Timed(Call send) {
        state_.progress.StatementStarted();
        const int result = send();
        state_.progress.StatementEnded();
        return result;
    }

    void CheckAfterFailure(const char* statement) {
        if (inTransaction_ && target().Execute(kBeginTransaction) == 0) {
            target().Execute(kRollbackTransaction);
            inTransaction_ = false;
            state_.stop = StepStop{.cause = StopCause::TransactionEnded,
                                   .step = state_.step,
                                   .database = database(),
                                   .statement = statement};
            return;
        }
        const std::optional<DiskFigures> figures = state_.room.Measure();
        if (figures && figures->available < kRoomMargin) {
            state_.stop = StepStop{.cause = StopCause::DiskNearlyFull,
                                   .step = state_.step,
                                   .database = database(),
                                   .statement = statement,
                                   .figures = *figures};
        }
    }

    StepState& state_;
    bool inTransaction_ = false;
};

// A main step with statements for the arbitrage database.
bool WritesArbitrageToo(const Step& step, ChainDatabase database) {
    if (database != ChainDatabase::Main) return false;
    for (const Statement& statement : step.statements) {
        if (statement.target == Target::Arbitrage) return true;
    }
    return false;
}

// The step's statements, each to its database, or its procedure. Gives
// false when a statement whose entry clears the success flag failed.
bool SendBody(const Step& step, const Databases& databases, ChainConnection& own) {
    if (step.procedure != nullptr) {
        step.procedure(databases);
        return true;
    }
    bool flagKept = true;
    for (const Statement& statement : step.statements) {
        ChainConnection& connection = statement.target == Target::Arbitrage ? databases.arbitrage : own;
        if (!Send(connection, statement.text, statement.reportFormat.value_or(step.reportFormat)) &&
            statement.clearsSuccessFlag) {
            flagKept = false;
        }
    }
    return flagKept;
}

StepsOutcome Stopped(StepStop stop) {
    return {.flagKept = true, .stop = std::move(stop), .finalVersionRecorded = false};
}

// One step in its transaction: the chain's own connection begun first and
// committed last, the arbitrage connection of a main step between.
StepsOutcome SendStep(const Step& step, const Databases& databases, const Chain& chain,
                      const std::optional<std::string>& record, DiskRoom& room, Progress& progress) {
    const std::optional<DiskFigures> figures = room.Measure();
    if (figures && figures->available < figures->largerDatabase + kRoomMargin) {
        return Stopped({.cause = StopCause::DiskNearlyFull,
                        .step = step.number,
                        .database = chain.database,
                        .statement = {},
                        .figures = *figures});
    }

    const bool mainChain = chain.database == ChainDatabase::Main;
    StepState state(step.number, room, progress);
    StepConnection own(mainChain ? databases.main : databases.arbitrage, state);
    StepConnection other(mainChain ? databases.arbitrage : databases.main, state);
    const auto refused = [&](const std::string& statement, ChainDatabase database) {
        other.RollBack();
        own.RollBack();
        return Stopped({.cause = StopCause::Refused, .step = step.number, .database = database, .statement = statement});
    };

    if (!own.Begin(kBeginTransaction)) return refused(kBeginTransaction, own.database());
    if (record && !own.Record(*record)) return refused(*record, own.database());
    if (WritesArbitrageToo(step, chain.database) && !other.Begin(kBeginImmediateTransaction)) {
        return refused(kBeginImmediateTransaction, other.database());
    }

    const Databases seen = mainChain ? Databases{own, other} : Databases{other, own};
    const bool flagKept = SendBody(step, seen, own);
    if (state.stop) {
        other.RollBack();
        own.RollBack();
        return Stopped(*state.stop);
    }
    if (!flagKept) {
        // The failed statement changed nothing; the rollback undoes the record.
        other.RollBack();
        own.RollBack();
        state.reports.Print();
        return {.flagKept = false, .stop = std::nullopt, .finalVersionRecorded = false};
    }
    if (!other.Commit()) return refused(kCommitTransaction, other.database());
    if (!own.Commit()) return refused(kCommitTransaction, own.database());
    state.reports.Print();
    return {};
}

}  // namespace

std::vector<const Step*> StepsToSend(const std::vector<Step>& steps, int64_t version) {
    std::vector<const Step*> toSend;
    for (const Step& step : steps) {
        if (step.number >= version) toSend.push_back(&step);
    }
    return toSend;
}

StepsOutcome RunSteps(const std::vector<Step>& steps, int64_t version, const Databases& databases, const Chain& chain,
                      DiskRoom& room, Progress& progress) {
    const std::vector<const Step*> toSend = StepsToSend(steps, version);
    // Where a run cut off after each step must start again: the lowest number
    // among the steps after it (after 118 that is 119, though 120 comes next),
    // and after the last one the chain's final version, so that a final
    // stamp that fails cannot have the last step sent again.
    std::vector<int> restartAt(toSend.size());
    int lowest = chain.finalVersion;
    for (size_t i = toSend.size(); i-- > 0;) {
        restartAt[i] = lowest;
        lowest = std::min(lowest, toSend[i]->number);
    }

    if (!toSend.empty()) progress.ChainStarted(chain.name, toSend.size(), toSend.front()->number);
    StepsOutcome outcome;
    for (size_t i = 0; i < toSend.size(); ++i) {
        const bool recording = chain.recordsProgress && outcome.flagKept;
        std::optional<std::string> record;
        if (recording) record = Compose(chain.storeVersion, restartAt[i]);
        progress.StepStarted(toSend[i]->number);
        StepsOutcome step = SendStep(*toSend[i], databases, chain, record, room, progress);
        if (step.stop) {
            step.stop->resumable = recording;
            outcome.stop = std::move(step.stop);
            progress.ChainEnded(i);
            return outcome;
        }
        outcome.flagKept = outcome.flagKept && step.flagKept;
        outcome.finalVersionRecorded = recording && step.flagKept && i + 1 == toSend.size();
    }
    if (!toSend.empty()) progress.ChainEnded(toSend.size());
    return outcome;
}

}  // namespace upgrade
