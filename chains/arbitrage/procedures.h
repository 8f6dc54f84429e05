// The four procedure steps of the arbitrage chain. Each works on the
// arbitrage database (step 32 also reads the main database), sends its own
// statements and gives nothing back.
#pragma once

#include "chains/common/databases.h"

namespace upgrade {

void BackfillLegRecords(const Databases& databases);              // step 23
void ConvertOrderStatus(const Databases& databases);              // step 25
void RebuildGridStrategyOrders(const Databases& databases);       // step 28
void TransferCombinationDefinitions(const Databases& databases);  // step 32

}  // namespace upgrade
