// The step record shared by both chains: a step's number and either its
// ordered statements or its procedure, with the report formats of a failed
// statement.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chains/common/databases.h"
#include "console/report_format.h"

namespace upgrade {

// The database a statement goes to: its chain's own (the main database for
// the main chain, the arbitrage database for the arbitrage chain), or the
// arbitrage database from within the main chain.
enum class Target { Own, Arbitrage };

// One statement of a step. Without a report format of its own it reports in
// its step's format.
struct Statement {
    Statement(const char* text) : text(text) {}  // NOLINT: the table's plain items
    Statement(std::string text, std::optional<ReportFormat> reportFormat, Target target, bool clearsSuccessFlag)
        : text(std::move(text)), reportFormat(reportFormat), target(target), clearsSuccessFlag(clearsSuccessFlag) {}

    std::string text;
    std::optional<ReportFormat> reportFormat;
    Target target = Target::Own;
    // Arbitrage chain: a failure also clears the chain's success flag.
    bool clearsSuccessFlag = false;
};

// Marks on a table's items.
Statement Reported(ReportFormat reportFormat, std::string text);
Statement Silent(const char* text);
Statement OnArbitrage(const char* text);
Statement ClearsSuccessFlag(const char* text);

// A run of rows of the client's `listcolumns` table written as one item:
//   <opening>NULL,<list>,'<name>',<v4>,...,<v13>);
// The ten values after the name are given once; IDX stands for the row's
// position (from `firstIdx`, one up per row), X, Y and Z for values that each
// row gives after its name.
namespace listcolumns {

struct Value {
    enum class Kind { Integer, Text, Idx, Letter };
    constexpr Value(int integer) : kind(Kind::Integer), integer(integer) {}  // NOLINT: table values
    constexpr Value(Kind kind, int integer, std::string_view text) : kind(kind), integer(integer), text(text) {}

    Kind kind;
    int integer = 0;  // the number, or which letter (0 X, 1 Y, 2 Z)
    std::string_view text;
};

constexpr Value Text(std::string_view text) { return {Value::Kind::Text, 0, text}; }
inline constexpr Value IDX{Value::Kind::Idx, 0, {}};
inline constexpr Value X{Value::Kind::Letter, 0, {}};
inline constexpr Value Y{Value::Kind::Letter, 1, {}};
inline constexpr Value Z{Value::Kind::Letter, 2, {}};

// How a row is written: its opening words, a blank after every comma or not,
// and how its first value (NULL) is spelled.
struct Form {
    std::string_view opening;
    bool blankAfterComma = false;
    std::string_view firstValue = "NULL";
};

struct Row {
    Row(const char* name) : name(name) {}  // NOLINT: rows without letters
    Row(const char* name, int x) : name(name), letters{x, 0, 0} {}
    Row(const char* name, int x, int y) : name(name), letters{x, y, 0} {}
    Row(const char* name, int x, int y, int z) : name(name), letters{x, y, z} {}
    // This row is written in a form of its own rather than the item's.
    Row WrittenAs(Form own) const;

    std::string_view name;
    int letters[3] = {0, 0, 0};
    std::optional<Form> ownForm;
};

}  // namespace listcolumns

struct ListColumns {
    int list;
    listcolumns::Form form;
    std::vector<listcolumns::Value> values;  // the ten values after the name
    int firstIdx;
    std::vector<listcolumns::Row> rows;
    std::optional<ReportFormat> reportFormat{};  // a report format of the item's own
};

// A step body of plain statements is built from fixed statements and
// list-column items; each item becomes its rows' statements, in order.
using StepItem = std::variant<Statement, ListColumns>;

// A procedure step's function: it reads and writes the databases itself and
// reports its own failed statements.
using Procedure = void (*)(const Databases& databases);

struct Step {
    Step(int number, ReportFormat reportFormat, std::initializer_list<StepItem> items);
    Step(int number, Procedure procedure);

    int number;
    ReportFormat reportFormat{nullptr};
    std::vector<Statement> statements;
    Procedure procedure = nullptr;
};

// The statement text of each row of a list-column item.
std::vector<std::string> ListColumnsStatements(const ListColumns& item);

}  // namespace upgrade
