// Step 195: the instruction column leaves list 128 again, and the columns
// behind it move one place forward.
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/name_position_map.h"
#include "chains/main/procedures.h"
#include "driver/connection_slots.h"

namespace upgrade {

void RemoveInstructionListColumn() {
    DbConnection& db = MainDatabase();

    const std::optional<NamePositions> layout =
        ReadNamePositions(db, "select name,idx from listcolumns where listid=128;", "指令编号");
    if (!layout) return;
    // Without the column, 999 stands behind the columns of any usual layout,
    // so that nothing is deleted or moved.
    const int removalIdx = layout->marked.value_or(999);

    if (db.Execute(kBeginTransaction) != 0) return;
    for (const auto& [name, idx] : layout->positions) {
        if (idx == removalIdx) {
            Send(db, "delete from Listcolumns where listid = 128 and name = '指令编号';", R2);
        } else if (idx > removalIdx) {
            // A move that fails is passed over; the others still go through.
            // Computed in 64 bits so that no stored `idx` overflows.
            const std::string update = Compose("update listcolumns set idx=%lld where listid=128 and name=%s;",
                                               idx - 1LL, SqlLiteral(name.c_str()).c_str());
            db.Execute(update.c_str());
        }
    }
    db.Execute(kCommitTransaction);
}

}  // namespace upgrade
