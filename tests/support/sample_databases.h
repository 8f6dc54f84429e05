// Sample databases: SQLite files built from the fixture scripts under
// tests/fixtures, for the tests, the benchmark's generator and
// scripts/sample-databases.sh alike; and reads of them through the stand-in
// library.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_db {

// A fixture script's statements, converted to GBK: each statement ends with
// ";" at the end of a line; lines starting with "--" are comments.
std::vector<std::string> ScriptStatements(const std::filesystem::path& script);
// The same of tests/fixtures/<fixture>.sql.
std::vector<std::string> FixtureStatements(const std::string& fixture);

// Builds `file` anew from a fixture script (UTF-8, stored as GBK like the
// client's own texts) through SQLite itself; throws on a statement the
// engine refuses.
void BuildDatabaseFromScript(const std::filesystem::path& file, const std::filesystem::path& script);
// The same from tests/fixtures/<fixture>.sql.
void BuildDatabase(const std::filesystem::path& file, const std::string& fixture);

// The rows of `query` on `file`, its first `columns` columns read as text
// (GBK bytes); std::nullopt for NULL.
using TextRow = std::vector<std::optional<std::string>>;
std::vector<TextRow> QueryRows(const std::filesystem::path& file, const std::string& query, int columns);

// Runs `statement` on `file`; gives the library's result.
int ExecuteOn(const std::filesystem::path& file, const std::string& statement);

// A fresh directory under the system's temporary directory, removed with
// the object.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Builds the two old-version sample databases (main database at version 30,
// arbitrage database before its chain) in `directory`.
void BuildSampleDatabases(const std::filesystem::path& directory);

}  // namespace testing_db
