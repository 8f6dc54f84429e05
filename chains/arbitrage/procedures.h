// The four procedure steps of the arbitrage chain. Each works on the
// connection slots, sends its own statements and gives nothing back.
#pragma once

namespace upgrade {

void BackfillLegRecords();              // step 23
void ConvertOrderStatus();              // step 25
void RebuildGridStrategyOrders();       // step 28
void TransferCombinationDefinitions();  // step 32

}  // namespace upgrade
