// Checks that a statement the tool composed from stored values is exactly
// one statement that names exactly the values it was given: the engine
// prepares it with nothing left after it, it carries no comment, and each of
// its string literals reads back as one whole value it was given (or one of
// the fixed texts of its format).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/sqlite_file.h"

namespace testing_db {

// The string literals of a statement as the engine reads them (doubled
// quotes undone), and whether it holds a comment or an unterminated quote.
struct StatementTokens {
    std::vector<std::string> literals;
    bool comment = false;
    bool unterminated = false;
};
StatementTokens TokenizeStatement(const std::string& statement);

// An in-memory database with a schema, on which statements are tried in the
// order a procedure sent them, so that its own tables and columns exist when
// later statements name them.
class StatementChecker {
public:
    explicit StatementChecker(const std::string& schema);
    StatementChecker(const StatementChecker&) = delete;
    StatementChecker& operator=(const StatementChecker&) = delete;

    // Runs a fixed statement of a procedure, whatever it gives.
    void Apply(const std::string& statement);
    // Checks a composed statement and runs it; gives what is wrong with it,
    // or an empty text. The texts it may carry as literals are those of
    // `values` and of `fixedTexts`.
    std::string Check(const std::string& statement, const std::set<std::string>& values,
                      const std::set<std::string>& fixedTexts);
    // Back to the schema alone.
    void Reset();

private:
    SqliteFile db_;
};

}  // namespace testing_db
