// The four procedure steps of the main chain. Each works on the connection
// slots, sends its own statements and gives nothing back.
#pragma once

namespace upgrade {

void InsertOrderListColumns();        // step 92
void CarryOverCombinationSettings();  // step 145
void RebuildCombinationList();        // step 175
void RemoveInstructionListColumn();   // step 195

}  // namespace upgrade
