// The loop both chains share: run the steps at or above a version, in table
// order, each in one transaction with the record of how far the chain got,
// reporting every failed statement and going on.
#pragma once

#include <vector>

#include "chains/common/databases.h"
#include "chains/common/step.h"

namespace upgrade {

// Which of the run's databases holds a chain's version. The chain's
// statements go to it unless marked for the arbitrage database, and its
// procedures write only it.
enum class ChainDatabase { Main, Arbitrage };

struct Chain {
    ChainDatabase database;
    // The statement that stores the chain's version, its "%d" taking the
    // version; the final stamp has the same form.
    const char* storeVersion;
};

// Runs every step whose number is at or above `version`. Each step is one
// transaction on the chain's database (and on the arbitrage database when a
// main step writes it), opened with the record of the step a later run must
// start from: the lowest number among the steps still to send after this
// one, so that a run cut off anywhere sends again only the step it was in.
// The last step sends no record: the chain's final stamp follows it. Inside
// the transaction a procedure's own transaction statements are not sent,
// and the step's reports are printed once its commits have succeeded.
//
// A step whose transaction cannot be had (a begin or a commit refused) is
// rolled back and sent again as it stands, outside any transaction, with
// its reports as they come, and then recorded on its own.
//
// Gives false when a statement whose entry clears the success flag failed:
// that step is rolled back, its report printed, and no further step is
// recorded.
bool RunSteps(const std::vector<Step>& steps, int version, const Databases& databases, const Chain& chain);

}  // namespace upgrade
