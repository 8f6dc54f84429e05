// The loop both chains share: run the steps at or above a version, in table
// order, each in one transaction with the record of how far the chain got,
// reporting every failed statement and going on, and stopping the run at a
// step the engine refuses to keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/chain_database.h"
#include "chains/common/databases.h"
#include "chains/common/disk_room.h"
#include "chains/common/step.h"
#include "console/progress.h"

namespace upgrade {

struct Chain {
    ChainDatabase database;
    // The chain's database as its progress names it.
    const char* name;
    // The statement that stores the chain's version, its "%d" taking the
    // version; the final stamp has the same form.
    const char* storeVersion;
    // The version the chain's final stamp stores, and the last step's record.
    int32_t finalVersion;
    // False when the chain's version table cannot take records (there is
    // none): a refused record would stop every run at its first step.
    bool recordsProgress;
};

// Why a run stopped at a step.
enum class StopCause {
    // The step's begin, its progress record or one of its commits was refused.
    Refused,
    // After a statement of the step failed, the engine was found to have
    // ended the step's transaction itself (as it does after some write
    // errors).
    TransactionEnded,
    // The volume of the databases had too little room: before the step (then
    // nothing of it was sent), or after a statement of it failed.
    DiskNearlyFull,
};

// A step the engine did not keep: rolled back, and nothing sent after it.
struct StepStop {
    StopCause cause;
    int step;
    // The database whose connection refused, or whose statement failed.
    ChainDatabase database;
    // The statement refused (the begin, record or commit) or the step's
    // statement that failed; empty for a lack of room before the step.
    std::string statement;
    // The room found, for a lack of room.
    DiskFigures figures{};
    // Whether a later run starts again from this step: the chain records its
    // progress.
    bool resumable = true;
};

struct StepsOutcome {
    // False when a statement whose entry clears the success flag failed.
    bool flagKept = true;
    // Set when the engine refused to keep a step; the run must send nothing
    // more.
    std::optional<StepStop> stop;
    // The last step was committed with the record of the chain's final
    // version: that version is stored, whatever the final stamp meets.
    bool finalVersionRecorded = false;
};

// "Begin Immediate Transaction;": a main step's transaction on the arbitrage
// database takes the file's write lock at once, so that another program's
// lock refuses the begin (nothing else those steps write there could tell).
inline constexpr char kBeginImmediateTransaction[] = "Begin Immediate Transaction;";

// Runs every step whose number is at or above `version`. Each step is one
// transaction on the chain's database (and on the arbitrage database when a
// main step writes it), opened with the record of the step a later run must
// start from: the lowest number among the steps still to send after this
// one, and the chain's final version after its last step, so that a run cut
// off anywhere sends again only the step it was in. Inside the transaction
// a procedure's own transaction statements are not sent, and the step's
// reports are printed, and recorded with the step, once its commits have
// succeeded.
//
// A failed statement whose entry clears the success flag rolls its step
// back and prints its report; no further step is recorded.
//
// A step the engine refuses to keep (see StopCause) is rolled back on each
// connection still in its transaction, its reports are dropped, and the
// loop ends at once with the stop in the outcome.
//
// `progress` hears of the chain's start and end (when it sends any step),
// of each step, each statement and each row a procedure visits.
StepsOutcome RunSteps(const std::vector<Step>& steps, int64_t version, const Databases& databases, const Chain& chain,
                      DiskRoom& room, Progress& progress);

// The steps a run from `version` sends, in table order: those whose number is
// at or above it.
std::vector<const Step*> StepsToSend(const std::vector<Step>& steps, int64_t version);

}  // namespace upgrade
