// Step 145: every combination gets its own trading settings, which until now
// were kept by combination name in `arset`, and a slip derived from its legs.
#include <optional>
#include <string>
#include <vector>

#include "chains/common/row_loop.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/procedures.h"

namespace upgrade {

void CarryOverCombinationSettings(const Databases& databases) {
    ChainConnection& db = databases.main;
    // A composed statement that fails is passed over without a report; the
    // rows written before it in the same transaction stay.

    Send(db, "alter table ArbitrageInstrumentInfo add fomula varchar(1024) default 'A-B';", R1);

    // The tick count's default comes from the first batch of the ensure-order
    // strategy when there is one.
    bool tickDefaultFound = false;
    ForEachRowInTransaction(
        db, "select BatchIndex, AddTick from EnsureOrderStrategy where BatchIndex = 1;", [&](DbResultSet& row) {
            tickDefaultFound = true;
            Send(db, Compose("alter table ArbitrageInstrumentInfo add ticknum integer default %lld;",
                             ReadInteger(row, 1)));
        });
    if (!tickDefaultFound) Send(db, "alter table ArbitrageInstrumentInfo add ticknum integer default 1;", R1);

    Send(db, "alter table ArbitrageInstrumentInfo add reorder integer default 1;", R1);

    // The slip's default is the system setting 58, read as an integer: a
    // stored 2.5 gives 2, as GetInt reads it.
    bool slipDefaultFound = false;
    ForEachRowInTransaction(db, "SELECT ID,VALUE,MEMO FROM SYSTEMCONFIGS where ID = 58;", [&](DbResultSet& row) {
        slipDefaultFound = true;
        Send(db, Compose("alter table ArbitrageInstrumentInfo add slip double default %lld;", ReadInteger(row, 1)));
    });
    if (!slipDefaultFound) Send(db, "alter table ArbitrageInstrumentInfo add slip double default 3.0;", R1);

    Send(db, "alter table ArbitrageInstrumentInfo add useslip integer default 1;", R1);
    Send(db, "alter table ArbitrageInstrumentInfo add aboveslipmod integer default 0;", R1);
    Send(db, "alter table ArbitrageInstrumentInfo add ensureaddtick integer default 0;", R1);
    Send(db, "alter table ArbitrageInstrumentInfo add SendOrderType integer default 0;", R1);

    // A row with no name or identifier has no update that would change its
    // combination alone: it is passed over.
    KeylessRows settingsWithoutName("arset", "name");
    ForEachRowInTransaction(
        db, "select name,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType from arset;",
        [&](DbResultSet& row) {
            if (row.GetString(0) == nullptr) {
                settingsWithoutName.Count();
                return;
            }
            const std::string name = SqlLiteral(row.GetString(0));
            const std::string formula = SqlLiteral(row.GetString(1));
            Send(db, Compose("update ArbitrageInstrumentInfo set fomula = %s, ticknum = %lld, reorder = %lld, "
                             "slip = %s, useslip = %lld, aboveslipmod = %lld, ensureaddtick = %lld, "
                             "SendOrderType = %lld where InstrumentName = %s;",
                             formula.c_str(), ReadInteger(row, 2), ReadInteger(row, 3),
                             ExactDoubleSql(row.GetDouble(4)).c_str(), ReadInteger(row, 5), ReadInteger(row, 6),
                             ReadInteger(row, 7), ReadInteger(row, 8), name.c_str()));
        });

    // Identifiers are read in full, so that none stands for another.
    KeylessRows combinationsWithoutIdentifier("ArbitrageInstrumentInfo", "CombInstrumentIdentify");
    std::vector<long long> combinations;
    ForEachRowInTransaction(db, "select CombInstrumentIdentify from ArbitrageInstrumentInfo;", [&](DbResultSet& row) {
        if (const std::optional<long long> combination = ReadMatchKey(row, 0)) {
            combinations.push_back(*combination);
        } else {
            combinationsWithoutIdentifier.Count();
        }
    });

    // A combination's slip is the sum over its legs of slip times price tick.
    // All sums are taken before the first slip is written. A temporary index
    // lets each combination's leg query find its legs without reading them
    // all.
    Send(db, "CREATE INDEX IF NOT EXISTS dbupgrade_TradeContract_ParentId ON TradeContract(ParentId);");
    // A leg with no identifier would read another combination's price.
    KeylessRows legsWithoutId("TradeContract", "ID");
    std::vector<double> slipSums;
    for (const long long combination : combinations) {
        double sum = 0.0;
        const std::string legQuery = Compose("select ID from TradeContract where ParentId = %lld;", combination);
        ForEachRowInTransaction(db, legQuery.c_str(), [&](DbResultSet& leg) {
            const std::optional<long long> legId = ReadMatchKey(leg, 0);
            if (!legId) {
                legsWithoutId.Count();
                // Each leg ends with a commit, as below.
                Send(db, kCommitTransaction);
                return;
            }
            const std::string priceQuery = Compose(
                "select PriceTick,slip from ArbitrageInstrumentInfo where CombInstrumentIdentify = %lld;", *legId);
            // Price ticks can be fractional (0.2): the tick is read as a double.
            const bool read = ForEachRowInTransaction(db, priceQuery.c_str(), [&](DbResultSet& price) {
                sum += price.GetDouble(1) * price.GetDouble(0);
            });
            // Each leg ends with a commit, also when its query failed.
            if (!read) Send(db, kCommitTransaction);
        });
        slipSums.push_back(sum);
    }
    Send(db, "DROP INDEX IF EXISTS dbupgrade_TradeContract_ParentId;");
    for (size_t i = 0; i < combinations.size(); ++i) {
        Send(db, Compose("update ArbitrageInstrumentInfo set slip = %lf where CombInstrumentIdentify=%lld;",
                         slipSums[i], combinations[i]));
    }

    // The rows with no identifier are those counted above.
    ForEachRowInTransaction(
        db, "select CombInstrumentIdentify,defaultinsert from ArbitrageInstrumentInfo;", [&](DbResultSet& row) {
            const std::optional<long long> combination = ReadMatchKey(row, 0);
            if (!combination) return;
            Send(db, Compose(
                         "update ArbitrageInstrumentInfo set SendOrderType = %lld where CombInstrumentIdentify = %lld;",
                         ReadInteger(row, 1), *combination));
        });
    settingsWithoutName.Report();
    combinationsWithoutIdentifier.Report();
    legsWithoutId.Report();

    Send(db, "update ArbitrageInstrumentInfo set cmbsource = 1 where TradeContractCount = 2;", R2);
    Send(db, "insert into panesconfig values(32,'篮子行情',0,0,0,' ');", R2);
    Send(db, "insert into panesconfig values(33,'篮子下单信息',0,0,0,' ');", R2);
}

}  // namespace upgrade
