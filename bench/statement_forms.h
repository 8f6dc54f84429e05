// The statement forms of one tool run, as the logging library counts them and
// bench_run reads them.
//
// A statement's form is its text with every literal replaced by "?": numbers
// (with their sign), quoted texts and NULL standing as a value. The tool
// composes its statements from fixed texts with numbers and quoted texts put
// in, so the statements of one composed text share a form whatever values
// they carry, and two composed texts have different forms unless they differ
// only in their values. Blanks are kept as sent: two texts that differ only
// in blanks are two forms.
//
// The forms file, vemradb-forms.txt, holds one line per form, in the order of
// the forms' first statements, with tab-separated fields:
//   count seconds database plan form
// where `seconds` is the time spent in the library on the form's statements
// and the rows of their cursors, `database` the file name the connection
// opened, and `plan` the lines of EXPLAIN QUERY PLAN for the first statement
// of the form, joined by "; " (empty for a statement without a plan, such as
// a table definition or a transaction statement).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct StatementForm {
    uint64_t count = 0;
    double seconds = 0;
    std::string database;
    std::string plan;
    std::string form;
};

// The form of `statement`.
std::string FormOf(std::string_view statement);

// Whether the engine has a query plan for `statement`: a query or a change
// of rows.
bool HasPlan(std::string_view statement);

void WriteForms(const std::filesystem::path& file, const std::vector<const StatementForm*>& forms);
std::vector<StatementForm> ReadForms(const std::filesystem::path& file);

}  // namespace bench
