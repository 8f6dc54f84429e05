// Step 195: the instruction column leaves list 128 again, and the columns
// behind it move one place forward.
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/name_position_map.h"
#include "chains/main/procedures.h"

namespace upgrade {

void RemoveInstructionListColumn(const Databases& databases) {
    ChainConnection& db = databases.main;

    const std::optional<NamePositions> layout =
        ReadNamePositions(db, "select name,idx from listcolumns where listid=128;", "指令编号");
    if (!layout) return;
    // Without the column, 999 stands behind the columns of any usual layout,
    // so that nothing is deleted or moved.
    const long long removalIdx = layout->marked.value_or(999);

    if (!Send(db, kBeginTransaction)) return;
    for (const auto& [name, idx] : layout->positions) {
        if (idx == removalIdx) {
            Send(db, "delete from Listcolumns where listid = 128 and name = '指令编号';", R2);
        } else if (idx > removalIdx) {
            // A move that fails is passed over; the others still go through.
            // Computed in 64 bits so that no stored `idx` overflows.
            Send(db, Compose("update listcolumns set idx=%lld where listid=128 and name=%s;", idx - 1LL,
                             SqlLiteral(name.c_str()).c_str()));
        }
    }
    Send(db, kCommitTransaction);
}

}  // namespace upgrade
