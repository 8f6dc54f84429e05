// bench_generate: builds an old-version database pair at scale for the
// benchmark. The sample databases are built first from their fixture scripts
// (the one source of the schema) by the tests' builder, then bulk rows are
// added:
//
//   bench_generate FIXTURES_DIR OUT_DIR N C SEED initial
//     main database (main_v30): C combinations in ArbitrageInstrumentInfo,
//     each with two trade legs (TradeContract) and one quote leg
//     (QuoteContract), and C entries of CombInstrumentList;
//     arbitrage database (arbitrage_initial): N orders in ArOrder, each on
//     one of the combinations, drawn at random.
//   bench_generate FIXTURES_DIR OUT_DIR N C SEED grid
//     the same main database; arbitrage database (arbitrage_v28): N/10 grid
//     strategy orders in GridStrategyOrder over N/20 instruments.
//
// Columns the bulk rows do not set take their declared default, or else a
// plain value of their type. The same N, C and seed give the same files.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gbk_text.h"
#include "tests/support/cell.h"
#include "tests/support/sample_databases.h"
#include "tests/support/sqlite_file.h"

namespace {

namespace fs = std::filesystem;

using testing_db::Cell;
using testing_db::SqliteFile;

// SQLite matches column names without regard to case, so schema names and the names given to a Row
// are both lowered before they are compared. The cast to unsigned char is needed because tolower
// is undefined for negative char values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The second argument is passed even when the format uses only the first; surplus arguments are
// ignored. Both are long long, so formats must use %lld, and the result is cut at 127 characters.
std::string Printf(const char* format, long long a, long long b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// The fixture's database built anew in `file`, open for the bulk rows.
SqliteFile Built(const fs::path& file, const fs::path& script) {
    testing_db::BuildDatabaseFromScript(file, script);
    // Without SQLITE_OPEN_CREATE, SQLite opens the file the builder left and would not make an
    // empty one in its place.
    return SqliteFile(file, SQLITE_OPEN_READWRITE);
}

// The integer of a one-row query; `fallback` when it is NULL.
int64_t Integer(SqliteFile& db, const std::string& query, int64_t fallback) {
    int64_t value = fallback;
    // An aggregate such as max() gives one row holding NULL for an empty table, so the callback
    // runs but leaves the fallback. Callers add 1 to the result: a fallback of 0 starts numbering
    // at 1, and -1 starts it at 0.
    db.ForEachRow(query, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_NULL) value = sqlite3_column_int64(row, 0);
    });
    return value;
}

// Bulk rows of one table of the fixture's schema. A row names the values it
// sets; every other column gets its declared default, or a plain value of its
// declared type.
class BulkInsert {
public:
    class Row {
    public:
        // Setting the same column twice, in whatever case, keeps the last value.
        void Set(const char* column, Cell value) { values_[Lower(column)] = std::move(value); }

    private:
        friend class BulkInsert;
        std::map<std::string, Cell> values_;
    };

    // Reads the table's columns from SQLite and prepares one INSERT naming them all in schema
    // order. Entry i of columns_ belongs to parameter i + 1 of the statement; Insert relies on
    // that.
    BulkInsert(SqliteFile& db, const std::string& table) : db_(db), table_(table) {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db.get(), ("PRAGMA table_info(" + table + ");").c_str(), -1, &info, nullptr);
        std::string names, marks;
        while (sqlite3_step(info) == SQLITE_ROW) {
            Column column;
            column.name = Lower(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
            column.type = Lower(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
            // Field 4 of table_info is the default as SQL text, NULL when none is declared. It has
            // to be evaluated: a default written 'abc' arrives here with its quotes.
            if (sqlite3_column_type(info, 4) != SQLITE_NULL) {
                column.fallback = Evaluate(reinterpret_cast<const char*>(sqlite3_column_text(info, 4)));
            } else {
                column.fallback = PlainValue(column.type);
            }
            if (!names.empty()) {
                names += ',';
                marks += ',';
            }
            names += reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            marks += '?';
            columns_.push_back(std::move(column));
        }
        sqlite3_finalize(info);
        if (columns_.empty()) throw std::runtime_error("the fixture has no table " + table);
        const std::string insert = "INSERT INTO " + table + "(" + names + ") VALUES(" + marks + ");";
        // The destructor does not run when a constructor throws, but a failed prepare sets the
        // statement to null, so nothing is left to finalize.
        if (sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot prepare " + insert);
        }
    }
    ~BulkInsert() { sqlite3_finalize(insert_); }
    // A copy would finalize the same statement a second time.
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Binds one value to each column, the row's own or the column's fallback, and runs the
    // prepared statement. Names the table lacks are reported but do not stop the row from going
    // in.
    void Insert(const Row& row) {
        // A statement that has run must be reset before it can be bound and stepped again. Reset
        // keeps the old bindings, which is why the loop binds every column and not just those the
        // row sets.
        sqlite3_reset(insert_);
        size_t used = 0;
        for (size_t i = 0; i < columns_.size(); ++i) {
            auto found = row.values_.find(columns_[i].name);
            if (found != row.values_.end()) ++used;
            testing_db::BindCell(insert_, static_cast<int>(i) + 1,
                                 found != row.values_.end() ? found->second : columns_[i].fallback);
        }
        // Names are unique in the row and in the table, so a smaller count means a misnamed
        // column: a row setting 12 values of which 11 are found has one unknown name. The warning
        // is given once per BulkInsert, not for each bulk row.
        if (used != row.values_.size() && !warned_) {
            warned_ = true;
            for (const auto& [name, value] : row.values_) {
                bool known = false;
                for (const Column& column : columns_) known = known || column.name == name;
                if (!known) std::fprintf(stderr, "bench_generate: %s has no column %s\n", table_.c_str(), name.c_str());
            }
        }
        // An INSERT that succeeds ends with SQLITE_DONE. Anything else, such as a broken
        // constraint, throws past the COMMIT of the generating function, so the bulk rows of that
        // database are not committed.
        if (sqlite3_step(insert_) != SQLITE_DONE) {
            throw std::runtime_error("bulk row refused by " + table_ + ": " + sqlite3_errmsg(db_.get()));
        }
    }

private:
    struct Column {
        std::string name;
        std::string type;
        Cell fallback;
    };

    // Lets SQLite work out the default by selecting it. This happens once per column, so a default
    // that depends on the time would give every row the same value.
    Cell Evaluate(const std::string& expression) {
        Cell value;
        db_.ForEachRow("SELECT " + expression + ";", [&](sqlite3_stmt* row) { value = testing_db::ColumnCell(row, 0); });
        return value;
    }

    // Expects the type in lower case and tests for "int" first: "bigint" gives 0, "double" gives
    // 0.0, and "varchar(20)" or an empty type gives "-". No result is NULL, so NOT NULL columns
    // accept them.
    static Cell PlainValue(const std::string& type) {
        if (type.find("int") != std::string::npos) return int64_t{0};
        if (type.find("real") != std::string::npos || type.find("floa") != std::string::npos ||
            type.find("doub") != std::string::npos) {
            return 0.0;
        }
        return std::string("-");
    }

    // Held by reference: the database must outlive this object, whose statement belongs to its
    // connection.
    SqliteFile& db_;
    std::string table_;
    std::vector<Column> columns_;
    sqlite3_stmt* insert_ = nullptr;
    bool warned_ = false;
};

// The combinations of the main database, as the arbitrage orders refer to
// them.
struct Combinations {
    // The ids run without gaps from firstId to firstId + count - 1, so a random id is firstId plus
    // a draw modulo count. With firstId 101 and count 50 they are 101 to 150.
    int64_t firstId;
    int64_t count;
};

Combinations GenerateMain(const fs::path& fixtures, const fs::path& file, int64_t count, std::mt19937_64& random) {
    SqliteFile db = Built(file, fixtures / "main_v30.sql");
    // Numbering begins above the fixture's highest id, so the bulk rows do not collide with the
    // sample rows.
    const Combinations combinations{Integer(db, "SELECT max(CombInstrumentIdentify) FROM ArbitrageInstrumentInfo;", 0) + 1,
                                    count};
    const int64_t firstShowIndex = Integer(db, "SELECT max(ShowIndex) FROM CombInstrumentList;", -1) + 1;
    const std::string exchanges[] = {"DCE", "CZCE", "SHFE", "INE"};
    const std::string spreadName = bench::Gbk("跨期套利");

    // One transaction for all rows; otherwise SQLite would commit each INSERT by itself, which is
    // far slower. The inner block finalizes the prepared statements before the COMMIT.
    db.Execute("BEGIN;");
    {
        BulkInsert instruments(db, "ArbitrageInstrumentInfo");
        BulkInsert tradeLegs(db, "TradeContract");
        BulkInsert quoteLegs(db, "QuoteContract");
        BulkInsert list(db, "CombInstrumentList");
        // A leg names an instrument; here each leg is another combination, so
        // that the legs' tick and slip lookups find a row.
        auto someCombination = [&] { return combinations.firstId + static_cast<int64_t>(random() % combinations.count); };
        for (int64_t k = 0; k < combinations.count; ++k) {
            const int64_t id = combinations.firstId + k;
            BulkInsert::Row row;
            row.Set("CombInstrumentIdentify", id);
            // The month pair repeats every 12 combinations, so the suffix keeps the ids apart: k =
            // 1 gives "SP m2401&m2402#1" and k = 13 gives "SP m2401&m2402#13".
            row.Set("InstrumentID", Printf("SP m%04lld&m%04lld", 2400 + k % 12, 2401 + k % 12) + Printf("#%lld", k));
            row.Set("InstrumentName", spreadName + Printf("%lld", k));
            row.Set("ExchangeID", exchanges[k % 4]);
            row.Set("ProductID", std::string("m"));
            row.Set("InstrumentType", int64_t{1});
            // These two counts must agree with the leg rows inserted below for the same id.
            row.Set("TradeContractCount", int64_t{2});
            row.Set("QuoteContractCount", int64_t{1});
            // Whole ticks from 1 to 5, which the format "%.0f" shows without loss.
            row.Set("PriceTick", static_cast<double>(1 + random() % 5));
            row.Set("PriceFormat", std::string("%.0f"));
            row.Set("nVolumeMultiple", int64_t{10});
            row.Set("IsDeleted", int64_t{0});
            instruments.Insert(row);
            for (int64_t leg = 0; leg < 2; ++leg) {
                BulkInsert::Row legRow;
                // The draw may hit this very combination or one inserted later in the loop; all of
                // them are there once the transaction commits.
                legRow.Set("ID", someCombination());
                legRow.Set("ParentId", id);
                legRow.Set("LegIndex", leg);
                legRow.Set("Rate", 1.0);
                legRow.Set("Direct", leg == 0 ? int64_t{1} : int64_t{-1});
                legRow.Set("Priority", leg);
                tradeLegs.Insert(legRow);
            }
            BulkInsert::Row quoteRow;
            quoteRow.Set("ID", someCombination());
            quoteRow.Set("ParentId", id);
            quoteRow.Set("LegIndex", int64_t{0});
            quoteRow.Set("Rate", 1.0);
            quoteRow.Set("Direct", int64_t{1});
            quoteLegs.Insert(quoteRow);
            BulkInsert::Row entry;
            entry.Set("ID", id);
            entry.Set("ShowIndex", firstShowIndex + k);
            list.Insert(entry);
        }
    }
    db.Execute("COMMIT;");
    return combinations;
}

void GenerateOrders(const fs::path& fixtures, const fs::path& file, int64_t n, const Combinations& combinations,
                    std::mt19937_64& random) {
    SqliteFile db = Built(file, fixtures / "arbitrage_initial.sql");
    const int64_t firstId = Integer(db, "SELECT max(id) FROM ArOrder;", 0) + 1;
    // Converted once, outside the loop, since the same six texts serve all orders.
    const std::string statusTexts[] = {bench::Gbk("全部触发"), bench::Gbk("已排队"),   bench::Gbk("非交易时间"),
                                       bench::Gbk("待审核"),   bench::Gbk("部分触发"), bench::Gbk("已撤单")};
    const std::string offsets[] = {"0", "1", "3"};
    db.Execute("BEGIN;");
    {
        BulkInsert orders(db, "ArOrder");
        for (int64_t i = 0; i < n; ++i) {
            BulkInsert::Row row;
            row.Set("ArId", combinations.firstId + static_cast<int64_t>(random() % combinations.count));
            row.Set("id", firstId + i);
            row.Set("Direction", static_cast<int64_t>(48 + random() % 2));
            row.Set("Offset", offsets[random() % 3]);
            // Draws of 0 to 399 become prices from -20.0 to 19.9 in steps of 0.1; a draw of 250
            // gives 5.0.
            row.Set("Price", static_cast<double>(random() % 400) / 10.0 - 20.0);
            row.Set("Volume", static_cast<int64_t>(1 + random() % 10));
            row.Set("LegNum", int64_t{2});
            // Adding 0 to 27 stays within January, 20240101 to 20240128, so the number remains a
            // real date.
            row.Set("ValidDate", 20240101 + static_cast<int64_t>(random() % 28));
            row.Set("InvestorId", Printf("8800%04lld", static_cast<long long>(random() % 10000)));
            row.Set("OrderStatusMsg", statusTexts[random() % 6]);
            orders.Insert(row);
        }
    }
    db.Execute("COMMIT;");
}

void GenerateGridOrders(const fs::path& fixtures, const fs::path& file, int64_t n, std::mt19937_64& random) {
    SqliteFile db = Built(file, fixtures / "arbitrage_v28.sql");
    const int64_t firstId = Integer(db, "SELECT max(StrategyOrderId) FROM GridStrategyOrder;", 0) + 1;
    // At least 1, because the value is a divisor below and n from 10 to 19 would give 0. With n =
    // 1000 there are 100 orders over 50 instruments.
    const int64_t instruments = n / 20 > 0 ? n / 20 : 1;
    const std::string setName = bench::Gbk("网格");
    db.Execute("BEGIN;");
    {
        BulkInsert orders(db, "GridStrategyOrder");
        for (int64_t i = 0; i < n / 10; ++i) {
            BulkInsert::Row row;
            row.Set("StrategyOrderId", firstId + i);
            row.Set("CircleNum", static_cast<int64_t>(1 + random() % 10));
            row.Set("BuyVolue", static_cast<int64_t>(1 + random() % 5));
            row.Set("SellVolue", static_cast<int64_t>(1 + random() % 5));
            row.Set("LossVolue", static_cast<int64_t>(random() % 3));
            row.Set("Offset", static_cast<int64_t>(48 + random() % 2));
            row.Set("PriceType", static_cast<int64_t>(random() % 2));
            // Gives 49 or 51, never 50.
            row.Set("Hedge", static_cast<int64_t>(49 + 2 * (random() % 2)));
            row.Set("AccountId", Printf("8800%04lld", static_cast<long long>(random() % 10000)));
            row.Set("Instrument", Printf("m%04lld", static_cast<long long>(random() % instruments)));
            row.Set("ArSetName", setName + Printf("%lld", i));
            row.Set("MsgDetail", std::string("-"));
            row.Set("bContinuous", static_cast<int64_t>(random() % 2));
            row.Set("nMaxNum", static_cast<int64_t>(random() % 10));
            row.Set("TriggerType", static_cast<int64_t>(random() % 3));
            orders.Insert(row);
        }
    }
    db.Execute("COMMIT;");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 || (std::string(argv[6]) != "initial" && std::string(argv[6]) != "grid")) {
        std::fprintf(stderr, "usage: %s FIXTURES_DIR OUT_DIR ORDERS COMBINATIONS SEED initial|grid\n", argv[0]);
        return 2;
    }
    try {
        const fs::path fixtures = argv[1];
        const fs::path out = argv[2];
        const int64_t n = std::stoll(argv[3]);
        const int64_t combinationCount = std::stoll(argv[4]);
        // The grid mode writes n / 10 orders, so a smaller n would leave it with none; the limit
        // holds for both modes.
        if (n < 10) throw std::runtime_error("the number of orders must be 10 or more");
        // The count is the divisor of the random draws, so zero must be stopped here.
        if (combinationCount < 1) throw std::runtime_error("the number of combinations must be 1 or more");
        // One generator serves both databases, so adding, removing or reordering a draw changes
        // everything drawn after it. The standard fixes the output of mt19937_64, and the draws
        // use a plain modulo, not the library's distributions, whose results may differ between
        // implementations.
        std::mt19937_64 random(std::stoull(argv[5]));
        fs::create_directories(out);
        // Must come first: the orders need the id range it returns, and its draws advance the
        // generator for the second database.
        const Combinations combinations = GenerateMain(fixtures, out / "vemradb.dat", combinationCount, random);
        if (std::string(argv[6]) == "initial") {
            GenerateOrders(fixtures, out / "VarUruzuvozi.dat", n, combinations, random);
        } else {
            GenerateGridOrders(fixtures, out / "VarUruzuvozi.dat", n, random);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
