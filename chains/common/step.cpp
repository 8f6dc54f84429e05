/*
 * Turns the compact items of the step tables into flat, ordered lists of statements. The helper
 * functions mark a single statement with its report format, its target database or its effect on
 * the success flag. A list-column item is expanded by `ListColumnsStatements` into one insert per
 * row, and the `Step` constructor puts those inserts between the plain statements at the place
 * where the item stood. Nothing is sent from here: a step only carries texts and marks, or a
 * procedure in their place.
 */
#include "chains/common/step.h"

#include <stdexcept>

namespace upgrade {

// The format given here is stored with the statement and so takes precedence over the step's
// format.
Statement Reported(ReportFormat reportFormat, std::string text) {
    return Statement(std::move(text), reportFormat, Target::Own, false);
}

// `kSilent` is a format that is present but holds a null pointer. An empty optional would mean
// something else: the statement would then report in its step's format.
Statement Silent(const char* text) {
    return Statement(text, kSilent, Target::Own, false);
}

// The empty format leaves the reporting to the step, so only the destination differs from a plain
// item.
Statement OnArbitrage(const char* text) {
    return Statement(text, std::nullopt, Target::Arbitrage, false);
}

Statement ClearsSuccessFlag(const char* text) {
    return Statement(text, std::nullopt, Target::Own, true);
}

namespace listcolumns {

// Works on a copy, so the row it is called on keeps its form. The new form replaces the item's as
// a whole: a member left out of `own` takes the default of `Form`, not the item's value.
Row Row::WrittenAs(Form own) const {
    Row row = *this;
    row.ownForm = own;
    return row;
}

}  // namespace listcolumns

// For step 68, list 100 with `firstIdx` 29, the row "15" is the second one and becomes `insert
// into listcolumns values(NULL, 100, '15', 3289650, 6579300, '黑体', 20, 100, 30, 1, 0, 0, 0);`. An
// item without rows gives an empty vector.
std::vector<std::string> ListColumnsStatements(const ListColumns& item) {
    using listcolumns::Value;
    // A table with a value too many or too few stops here, while its step is being built, before
    // any statement of that step exists.
    if (item.values.size() != 10) throw std::logic_error("a list-column item gives ten values after the name");
    std::vector<std::string> statements;
    statements.reserve(item.rows.size());
    int idx = item.firstIdx;
    for (const listcolumns::Row& row : item.rows) {
        // A row's own form changes only the spelling: list, values and position still come from
        // the item and the row's place in it.
        const listcolumns::Form& form = row.ownForm ? *row.ownForm : item.form;
        const std::string_view comma = form.blankAfterComma ? ", " : ",";
        std::string text(form.opening);
        text += form.firstValue;
        text += comma;
        text += std::to_string(item.list);
        text += comma;
        // Name and text values go between the quotes as they stand, without the doubling that
        // `SqlLiteral` does, so a single quote in a table's text has to be written doubled there.
        text += '\'';
        text += row.name;
        text += '\'';
        for (const Value& value : item.values) {
            text += comma;
            switch (value.kind) {
                case Value::Kind::Integer: text += std::to_string(value.integer); break;
                case Value::Kind::Text: text += '\''; text += value.text; text += '\''; break;
                // The running position is read here, not advanced, so a value list naming IDX
                // twice would get the same number twice.
                case Value::Kind::Idx: text += std::to_string(idx); break;
                // `integer` is here an index from 0 to 2 into the row's letters, not a number to
                // write. In step 59 the value X gives 100 for "合约" and 64 for "方向"; a letter that
                // a row does not give is written as 0.
                case Value::Kind::Letter: text += std::to_string(row.letters[value.integer]); break;
            }
        }
        text += ");";
        statements.push_back(std::move(text));
        // Advances once per row, also after a row in a form of its own, so positions follow the
        // order of the rows without gaps.
        ++idx;
    }
    return statements;
}

// Flattens the items in table order, which matters because later statements can depend on earlier
// ones, such as an insert that follows the delete of the same column.
Step::Step(int number, ReportFormat reportFormat, std::initializer_list<StepItem> items)
    : number(number), reportFormat(reportFormat) {
    for (const StepItem& item : items) {
        if (const auto* statement = std::get_if<Statement>(&item)) {
            statements.push_back(*statement);
            continue;
        }
        const auto& run = std::get<ListColumns>(item);
        for (std::string& text : ListColumnsStatements(run)) {
            // Each row inherits the item's report format. When the item has none, the empty
            // optional is passed on and the step's format applies. List-column rows go to the
            // chain's own database and leave the success flag alone.
            statements.emplace_back(std::move(text), run.reportFormat, Target::Own, false);
        }
    }
}

// Leaves `statements` empty and the report format silent, since the procedure sends and reports
// its own statements. The non-null `procedure` is what tells such a step from one made of
// statements.
Step::Step(int number, Procedure procedure) : number(number), procedure(procedure) {}

}  // namespace upgrade
