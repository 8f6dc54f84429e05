// The combination settings carry-over over a recording connection: the
// statements it sends for the rows it reads, and what it reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/main/procedures.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::Gbk;
using testing_db::Null;
using testing_db::RecordingDb;
using Statements = std::vector<std::string>;

// Statements are compared as whole strings, so letter case, spacing and the closing semicolon all
// count. The query constants serve both to script rows or failures and to state the expected
// order, which keeps the two from drifting apart.
constexpr char kBegin[] = "Begin Transaction;";
constexpr char kCommit[] = "Commit Transaction;";
constexpr char kTickQuery[] = "select BatchIndex, AddTick from EnsureOrderStrategy where BatchIndex = 1;";
constexpr char kSlipQuery[] = "SELECT ID,VALUE,MEMO FROM SYSTEMCONFIGS where ID = 58;";
// A row scripted for this query needs nine values in this column order. The first is matched
// against InstrumentName in the resulting update, and the other eight become its set list.
constexpr char kSettingsQuery[] =
    "select name,fomula,ticknum,reorder,slip,useslip,aboveslipmod,ensureaddtick,SendOrderType from arset;";
constexpr char kIdentifierQuery[] = "select CombInstrumentIdentify from ArbitrageInstrumentInfo;";
constexpr char kDefaultInsertQuery[] = "select CombInstrumentIdentify,defaultinsert from ArbitrageInstrumentInfo;";
// The slip sums' leg queries run over a temporary index.
constexpr char kCreateLegIndex[] =
    "CREATE INDEX IF NOT EXISTS dbupgrade_TradeContract_ParentId ON TradeContract(ParentId);";
// The drop is expected once the last leg query has ended and before the first slip update. It is
// also expected when no combination could be read, so the index does not outlive the run in that
// case either.
constexpr char kDropLegIndex[] = "DROP INDEX IF EXISTS dbupgrade_TradeContract_ParentId;";

std::string LegQuery(int combination) {
    return "select ID from TradeContract where ParentId = " + std::to_string(combination) + ";";
}
std::string PriceQuery(int leg) {
    return "select PriceTick,slip from ArbitrageInstrumentInfo where CombInstrumentIdentify = " + std::to_string(leg) +
           ";";
}

// Each test makes its own CarryOver, so scripted rows, failures and the log start fresh. Rows and
// failures have to be set before Run, and the log is read after it.
struct CarryOver : testing_db::RecordingDatabases {
    // This refers to the base's connection, which exists by now because bases are constructed
    // before members. It is an alias and no second connection: what is scripted on db is what the
    // carry-over meets through databases.
    RecordingDb& db = main;

    // Returns the text printed during the carry-over, so an expected empty string means that
    // nothing was reported, even where statements were refused.
    std::string Run() {
        return testing_db::Printed([this] { upgrade::CarryOverCombinationSettings(databases); });
    }
    Statements Sent() const { return log.Statements(); }
    // The statements from `first` up to and including `last`.
    Statements Between(const std::string& first, const std::string& last) const {
        // Both searches run over this one copy. Sent returns a new vector on each call, so
        // iterators taken from two calls could not be compared.
        const Statements all = Sent();
        const auto from = std::find(all.begin(), all.end(), first);
        // The search for the end starts at the first statement found, so a common text such as
        // kCommit means the next commit after it and not an earlier one. If either end is missing
        // the result is empty, which fails against an expected list that has entries.
        const auto to = std::find(from, all.end(), last);
        return to == all.end() ? Statements{} : Statements(from, to + 1);
    }
};

// Combination 10 with legs 11 and 12, which are combinations of their own
// without legs.
void ScriptWorkedExample(RecordingDb& db) {
    // The second column, 3, becomes the default of the ticknum column. Without a row the default
    // would be 1.
    db.Rows(kTickQuery, {{int64_t{1}, int64_t{3}}});
    // VALUE 2 becomes the default of the slip column, in place of the fixed 3.0.
    db.Rows(kSlipQuery, {{int64_t{58}, int64_t{2}, std::string("m")}});
    db.Rows(kSettingsQuery, {{std::string("IF-IH"), std::string("A-B"), int64_t{2}, int64_t{1}, 1.5, int64_t{1},
                              int64_t{0}, int64_t{0}, int64_t{1}}});
    // Legs 11 and 12 are listed as combinations too, so each gets its own leg query. No rows are
    // scripted for those two queries, so their sums stay 0 and are still written.
    db.Rows(kIdentifierQuery, {{int64_t{10}}, {int64_t{11}}, {int64_t{12}}});
    db.Rows(LegQuery(10), {{int64_t{11}}, {int64_t{12}}});
    // Leg 11 adds 5 * 2.0 = 10 and leg 12 adds 10 * 1.5 = 15, which gives combination 10 the slip
    // 25.000000.
    db.Rows(PriceQuery(11), {{int64_t{5}, 2.0}});
    db.Rows(PriceQuery(12), {{int64_t{10}, 1.5}});
    // The second value of each row is written to SendOrderType, so combination 10 gets 1 and its
    // legs get 0.
    db.Rows(kDefaultInsertQuery, {{int64_t{10}, int64_t{1}}, {int64_t{11}, int64_t{0}}, {int64_t{12}, int64_t{0}}});
}

TEST(CarryOverCombinationSettingsTest, WorkedExampleSendsEveryPhaseInOrder) {
    CarryOver run;
    ScriptWorkedExample(run.db);
    // Each leg's price is read while the leg cursor is still open.
    int mostOpen = 0;
    // The predicate is used here only as a probe that samples the cursor count as statements are
    // sent. It returns false each time so that no statement is refused.
    run.db.FailWhen([&](const std::string&) {
        mostOpen = std::max(mostOpen, run.db.openCursors());
        return false;
    });

    EXPECT_EQ(run.Run(), "");
    // The order matters where two phases write the same column. The copy from arset sets slip to
    // 1.5 and SendOrderType to 1 by name, and the later updates by CombInstrumentIdentify set both
    // again, so on a row matched by both the later values stand. The slip updates follow the index
    // drop because the sums are gathered for all three combinations first.
    EXPECT_EQ(run.Sent(), (Statements{
        "alter table ArbitrageInstrumentInfo add fomula varchar(1024) default 'A-B';",
        kTickQuery, kBegin, "alter table ArbitrageInstrumentInfo add ticknum integer default 3;", kCommit,
        "alter table ArbitrageInstrumentInfo add reorder integer default 1;",
        kSlipQuery, kBegin, "alter table ArbitrageInstrumentInfo add slip double default 2;", kCommit,
        "alter table ArbitrageInstrumentInfo add useslip integer default 1;",
        "alter table ArbitrageInstrumentInfo add aboveslipmod integer default 0;",
        "alter table ArbitrageInstrumentInfo add ensureaddtick integer default 0;",
        "alter table ArbitrageInstrumentInfo add SendOrderType integer default 0;",
        kSettingsQuery, kBegin,
        "update ArbitrageInstrumentInfo set fomula = 'A-B', ticknum = 2, reorder = 1, slip = 1.500000, useslip = 1, "
        "aboveslipmod = 0, ensureaddtick = 0, SendOrderType = 1 where InstrumentName = 'IF-IH';",
        kCommit,
        kIdentifierQuery, kBegin, kCommit,
        kCreateLegIndex,
        LegQuery(10), kBegin,
        PriceQuery(11), kBegin, kCommit,
        PriceQuery(12), kBegin, kCommit,
        kCommit,
        LegQuery(11), kBegin, kCommit,
        LegQuery(12), kBegin, kCommit,
        kDropLegIndex,
        "update ArbitrageInstrumentInfo set slip = 25.000000 where CombInstrumentIdentify=10;",
        "update ArbitrageInstrumentInfo set slip = 0.000000 where CombInstrumentIdentify=11;",
        "update ArbitrageInstrumentInfo set slip = 0.000000 where CombInstrumentIdentify=12;",
        kDefaultInsertQuery, kBegin,
        "update ArbitrageInstrumentInfo set SendOrderType = 1 where CombInstrumentIdentify = 10;",
        "update ArbitrageInstrumentInfo set SendOrderType = 0 where CombInstrumentIdentify = 11;",
        "update ArbitrageInstrumentInfo set SendOrderType = 0 where CombInstrumentIdentify = 12;",
        kCommit,
        "update ArbitrageInstrumentInfo set cmbsource = 1 where TradeContractCount = 2;",
        Gbk("insert into panesconfig values(32,'篮子行情',0,0,0,' ');"),
        Gbk("insert into panesconfig values(33,'篮子下单信息',0,0,0,' ');"),
    }));
    // Two is the leg cursor together with the price cursor of the leg being read. A count of 1
    // would mean that the legs were collected before their prices were asked.
    EXPECT_EQ(mostOpen, 2);
    EXPECT_EQ(run.db.openCursors(), 0);
}

// Three kinds of absence are told apart. A refused query or one without a cursor opens no
// transaction, while an empty cursor still gives a begin and a commit with nothing between them.
// The fallbacks are ticknum 1 and slip 3.0.
TEST(CarryOverCombinationSettingsTest, MissingSourcesGiveTheFixedDefaultsAndNoCopies) {
    CarryOver run;
    run.db.Fail(kTickQuery);          // no EnsureOrderStrategy table
    run.db.NoCursor(kSettingsQuery);  // no arset table
    run.db.Fail(kIdentifierQuery);    // no combinations to sum slips for
    // SYSTEMCONFIGS has no row 58: its query gives an empty cursor.
    EXPECT_EQ(run.Run(), "");
    // The range ends at the slip query's commit. That is the first commit after the fomula
    // statement, because the refused tick query opened no transaction.
    EXPECT_EQ(run.Between("alter table ArbitrageInstrumentInfo add fomula varchar(1024) default 'A-B';", kCommit),
              (Statements{
                  "alter table ArbitrageInstrumentInfo add fomula varchar(1024) default 'A-B';",
                  kTickQuery,
                  "alter table ArbitrageInstrumentInfo add ticknum integer default 1;",
                  "alter table ArbitrageInstrumentInfo add reorder integer default 1;",
                  kSlipQuery, kBegin, kCommit,
              }));
    // This range takes up where the previous one ended. No update may appear in it, and the leg
    // index is created and dropped even though there is no combination to sum.
    EXPECT_EQ(run.Between("alter table ArbitrageInstrumentInfo add slip double default 3.0;", kDefaultInsertQuery),
              (Statements{
                  "alter table ArbitrageInstrumentInfo add slip double default 3.0;",
                  "alter table ArbitrageInstrumentInfo add useslip integer default 1;",
                  "alter table ArbitrageInstrumentInfo add aboveslipmod integer default 0;",
                  "alter table ArbitrageInstrumentInfo add ensureaddtick integer default 0;",
                  "alter table ArbitrageInstrumentInfo add SendOrderType integer default 0;",
                  kSettingsQuery, kIdentifierQuery, kCreateLegIndex, kDropLegIndex, kDefaultInsertQuery,
              }));
}

// Each row read gives its own alter statement, and the fixed default 1 is left out as soon as
// there was a row.
TEST(CarryOverCombinationSettingsTest, TwoTickDefaultsGiveTwoStatementsInOneTransaction) {
    CarryOver run;
    run.db.Rows(kTickQuery, {{int64_t{1}, int64_t{3}}, {int64_t{1}, int64_t{4}}});
    // SQLite refuses to add a column that is already there, so the second statement is scripted to
    // fail. The transaction still commits and nothing is printed.
    run.db.Fail("alter table ArbitrageInstrumentInfo add ticknum integer default 4;");
    EXPECT_EQ(run.Run(), "");
    // Ending at the reorder statement makes any further ticknum statement show up as a difference.
    EXPECT_EQ(run.Between(kTickQuery, "alter table ArbitrageInstrumentInfo add reorder integer default 1;"),
              (Statements{kTickQuery, kBegin, "alter table ArbitrageInstrumentInfo add ticknum integer default 3;",
                          "alter table ArbitrageInstrumentInfo add ticknum integer default 4;", kCommit,
                          "alter table ArbitrageInstrumentInfo add reorder integer default 1;"}));
}

TEST(CarryOverCombinationSettingsTest, CopiedTextsAreLiteralsWithQuotesDoubledAndNullAsKeyword) {
    CarryOver run;
    // The rows cover the cases of writing a value into SQL: a quote in the key and in the text, a
    // null text, and a negative fraction. Doubles come out with six decimals, so 0.123457 keeps
    // its digits and -0.25 becomes -0.250000.
    run.db.Rows(kSettingsQuery, {
        {std::string("a'b"), std::string("A'-B"), int64_t{1}, int64_t{0}, 0.123457, int64_t{1}, int64_t{1},
         int64_t{2}, int64_t{3}},
        {std::string("c"), Null, int64_t{1}, int64_t{0}, -0.25, int64_t{1}, int64_t{1}, int64_t{2}, int64_t{3}},
    });
    run.Run();
    // Both updates stand before the first commit, so the rows share one transaction. The null has
    // to appear as NULL without quotes, since 'NULL' would store a four-letter text.
    EXPECT_EQ(run.Between(kSettingsQuery, kCommit),
              (Statements{
                  kSettingsQuery, kBegin,
                  "update ArbitrageInstrumentInfo set fomula = 'A''-B', ticknum = 1, reorder = 0, slip = 0.123457, "
                  "useslip = 1, aboveslipmod = 1, ensureaddtick = 2, SendOrderType = 3 where InstrumentName = 'a''b';",
                  "update ArbitrageInstrumentInfo set fomula = NULL, ticknum = 1, reorder = 0, slip = -0.250000, "
                  "useslip = 1, aboveslipmod = 1, ensureaddtick = 2, SendOrderType = 3 where InstrumentName = 'c';",
                  kCommit,
              }));
}

// Leg 21 adds 0.2 * 3.0 = 0.6, leg 22 adds nothing, and leg 23 adds 0.5 * 1.0 = 0.5, together 1.1.
// Ticks cut to whole numbers would give 0.
TEST(CarryOverCombinationSettingsTest, SlipSumTakesFractionalTicksAndSkipsLegsThatCannotBeRead) {
    CarryOver run;
    run.db.Rows(kIdentifierQuery, {{int64_t{20}}});
    run.db.Rows(LegQuery(20), {{int64_t{21}}, {int64_t{22}}, {int64_t{23}}});
    run.db.Rows(PriceQuery(21), {{0.2, 3.0}});
    run.db.Fail(PriceQuery(22));
    run.db.Rows(PriceQuery(23), {{0.5, 1.0}});
    run.Run();
    // The closing statement carries the sum itself. A different sum would leave the range without
    // its end, so the result would be empty and the comparison would fail.
    EXPECT_EQ(run.Between(LegQuery(20), "update ArbitrageInstrumentInfo set slip = 1.100000 where CombInstrumentIdentify=20;"),
              (Statements{
                  LegQuery(20), kBegin,
                  PriceQuery(21), kBegin, kCommit,
                  PriceQuery(22), kCommit,  // a leg that cannot be read still ends with its commit
                  PriceQuery(23), kBegin, kCommit,
                  kCommit,
                  kDropLegIndex,
                  "update ArbitrageInstrumentInfo set slip = 1.100000 where CombInstrumentIdentify=20;",
              }));
}

TEST(CarryOverCombinationSettingsTest, FailedComposedStatementIsPassedOverInsideItsTransaction) {
    CarryOver run;
    ScriptWorkedExample(run.db);
    // Both updates of combination 11 fail; its price query does not.
    run.db.FailWhen([](const std::string& statement) {
        return statement.rfind("update", 0) == 0 &&
               (statement.ends_with("CombInstrumentIdentify=11;") || statement.ends_with("CombInstrumentIdentify = 11;"));
    });
    // Refused statements composed from rows leave no message, unlike the fixed statements.
    EXPECT_EQ(run.Run(), "");
    const Statements sent = run.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Rollback Transaction;"), 0);
    // The updates of combination 12 still follow the refused ones of 11, and the SendOrderType
    // phase reaches its commit.
    EXPECT_EQ(run.Between("update ArbitrageInstrumentInfo set slip = 25.000000 where CombInstrumentIdentify=10;",
                          "update ArbitrageInstrumentInfo set cmbsource = 1 where TradeContractCount = 2;"),
              (Statements{
                  "update ArbitrageInstrumentInfo set slip = 25.000000 where CombInstrumentIdentify=10;",
                  "update ArbitrageInstrumentInfo set slip = 0.000000 where CombInstrumentIdentify=11;",
                  "update ArbitrageInstrumentInfo set slip = 0.000000 where CombInstrumentIdentify=12;",
                  kDefaultInsertQuery, kBegin,
                  "update ArbitrageInstrumentInfo set SendOrderType = 1 where CombInstrumentIdentify = 10;",
                  "update ArbitrageInstrumentInfo set SendOrderType = 0 where CombInstrumentIdentify = 11;",
                  "update ArbitrageInstrumentInfo set SendOrderType = 0 where CombInstrumentIdentify = 12;",
                  kCommit,
                  "update ArbitrageInstrumentInfo set cmbsource = 1 where TradeContractCount = 2;",
              }));
}

// With everything refused, the queries fall back to the defaults ticknum 1 and slip 3.0. The
// queries, the transaction statements and the index statements are refused as well but do not
// appear in the output.
TEST(CarryOverCombinationSettingsTest, FixedStatementsReportInTheirFormats) {
    CarryOver run;
    run.db.FailEverything();
    // The two formats differ in the case of "sql". The eight alter statements use the first, and
    // the closing update and both inserts use the second. Each message opens with a line break and
    // ends with a bracket.
    const char* r1 = "\n Execute sql fail: [alter table ArbitrageInstrumentInfo add ";
    const char* r2 = "\n Execute Sql fail: [";
    EXPECT_EQ(run.Run(), std::string(r1) + "fomula varchar(1024) default 'A-B';]" + r1 +
                             "ticknum integer default 1;]" + r1 + "reorder integer default 1;]" + r1 +
                             "slip double default 3.0;]" + r1 + "useslip integer default 1;]" + r1 +
                             "aboveslipmod integer default 0;]" + r1 + "ensureaddtick integer default 0;]" + r1 +
                             "SendOrderType integer default 0;]" + r2 +
                             "update ArbitrageInstrumentInfo set cmbsource = 1 where TradeContractCount = 2;]" + r2 +
                             Gbk("insert into panesconfig values(32,'篮子行情',0,0,0,' ');]") + r2 +
                             Gbk("insert into panesconfig values(33,'篮子下单信息',0,0,0,' ');]"));
}

}  // namespace
