// The four procedure steps of the main chain. Each works on the main
// database, sends its own statements and gives nothing back.
#pragma once

#include "chains/common/databases.h"

namespace upgrade {

void InsertOrderListColumns(const Databases& databases);        // step 92
void CarryOverCombinationSettings(const Databases& databases);  // step 145
void RebuildCombinationList(const Databases& databases);        // step 175
void RemoveInstructionListColumn(const Databases& databases);   // step 195

}  // namespace upgrade
