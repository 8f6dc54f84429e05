// Step 25: the numeric status of arbitrage orders, filled for every stored
// order from the status text the client showed for it.
#include <cstring>

#include "chains/arbitrage/procedures.h"
#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

// The client's status texts and the status flags they stand for, tested in
// this order, each against the whole text.
struct StatusText {
    const char* text;
    char flag;
};
constexpr StatusText kStatusTexts[] = {
    {"全部触发", '0'},
    {"已排队", '3'},
    {"非交易时间", '3'},
    {"待审核", 'n'},
    {"部分触发", '1'},
};
// Any other text, the empty one and NULL included.
constexpr char kOtherStatus = '5';

int StatusCode(const char* text) {
    if (text == nullptr) return kOtherStatus;
    for (const StatusText& status : kStatusTexts) {
        if (std::strcmp(text, status.text) == 0) return status.flag;
    }
    return kOtherStatus;
}

}  // namespace

void ConvertOrderStatus(const Databases& databases) {
    ChainConnection& db = databases.arbitrage;
    Send(db, "ALTER TABLE ArOrder ADD OrderStatus int Default 0;", R2);

    // A refused update is passed over inside the one transaction. An order
    // without its keys has no update that would change it alone.
    KeylessRows withoutArId("ArOrder", "ArId");
    KeylessRows withoutId("ArOrder", "id");
    ForEachRowInTransaction(db, "select ArId,id,OrderStatusMsg from ArOrder;", [&](DbResultSet& order) {
        const std::optional<long long> arId = ReadMatchKey(order, 0);
        const std::optional<long long> id = ReadMatchKey(order, 1);
        if (!arId) {
            withoutArId.Count();
            return;
        }
        if (!id) {
            withoutId.Count();
            return;
        }
        const std::string update = Compose("update ArOrder set OrderStatus = %d where ArID = %lld and id = %lld;",
                                           StatusCode(order.GetString(2)), *arId, *id);
        Send(db, update);
    });
    withoutArId.Report();
    withoutId.Report();
}

}  // namespace upgrade
