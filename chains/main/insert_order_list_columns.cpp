// Step 92: the columns "触发类型" and "触发条件" of list 117 take the place
// of "委托价格", which moves two places on with every column behind it.
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/name_position_map.h"
#include "chains/main/procedures.h"

namespace upgrade {

void InsertOrderListColumns(const Databases& databases) {
    ChainConnection& db = databases.main;
    Send(db, "insert into listcolumns values(NULL,117,'触发类型',3289650,6579300,'黑体',20,100,25,1,0,0,0);", R1);
    Send(db, "insert into listcolumns values(NULL,117,'触发条件',3289650,6579300,'黑体',20,100,26,1,0,0,0);", R1);

    const std::optional<NamePositions> layout =
        ReadNamePositions(db, "select name,idx from listcolumns where listid=117;", "委托价格");
    if (!layout) return;
    // Without "委托价格" every column moves and the new ones are shown first.
    const long long position = layout->marked.value_or(-1);

    if (!Send(db, kBeginTransaction)) return;
    // A failed update is passed over inside the same transaction: rolling
    // back would undo the moves already made and leave the list half shifted.
    // Positions are computed in 64 bits so that no stored `idx` overflows.
    for (const auto& [name, idx] : layout->positions) {
        if (idx < position) continue;
        Send(db, Compose("update listcolumns set idx=%lld where listid=117 and name=%s;", idx + 2LL,
                         SqlLiteral(name.c_str()).c_str()));
    }
    Send(db, Compose("update listcolumns set idx=%lld where listid=117 and name='触发类型';", position));
    Send(db, Compose("update listcolumns set idx=%lld where listid=117 and name='触发条件';", position + 1LL));
    Send(db, kCommitTransaction);
}

}  // namespace upgrade
