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

    // Without the column, 999 stands behind the columns of any usual layout,
    // so that nothing is deleted or moved.
    int removalIdx = 999;
    const std::optional<NamePositions> positions =
        ReadNamePositions(db, "select name,idx from listcolumns where listid=128;", "指令编号", removalIdx);
    if (!positions) return;

    if (db.Execute(kBeginTransaction) != 0) return;
    for (const auto& [name, idx] : *positions) {
        if (idx == removalIdx) {
            Send(db, "delete from Listcolumns where listid = 128 and name = '指令编号';", R2);
        } else if (idx > removalIdx) {
            // A move that fails is passed over; the others still go through.
            db.Execute(Compose("update listcolumns set idx=%d where listid=128 and name=%s;", idx - 1,
                               SqlLiteral(name.c_str()).c_str())
                           .c_str());
        }
    }
    db.Execute(kCommitTransaction);
}

}  // namespace upgrade
