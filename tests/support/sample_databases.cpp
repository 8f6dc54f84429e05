#include "tests/support/sample_databases.h"

#include <unistd.h>

#include <random>
#include <sstream>
#include <stdexcept>

#include "library/vemradb.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/sqlite_file.h"

namespace testing_db {
namespace fs = std::filesystem;
namespace {

// A connection of the stand-in library to an existing file, closed with the
// object.
class OpenDatabase {
public:
    explicit OpenDatabase(const fs::path& file) : db_(CreateVemraDB()) {
        if (db_->Open(file.c_str(), kOpenMode, kOpenExisting) != 0) {
            db_->Close();
            throw std::runtime_error("cannot open " + file.string());
        }
    }
    ~OpenDatabase() { db_->Close(); }
    DbConnection* operator->() { return db_; }

private:
    DbConnection* db_;
};

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // For "  ab;\r" the first kept character is at 2 and the last at 4, so three characters
    // remain. Dropping the carriage return lets a script with Windows line ends still show its
    // final semicolon.
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string> ScriptStatements(const fs::path& file) {
    std::istringstream script(ReadBytes(file));
    std::vector<std::string> statements;
    std::string statement;
    for (std::string line; std::getline(script, line);) {
        const std::string trimmed = Trimmed(line);
        if (statement.empty() && (trimmed.empty() || trimmed.rfind("--", 0) == 0)) continue;
        statement += line;
        statement += '\n';
        if (!trimmed.empty() && trimmed.back() == ';') {
            statements.push_back(Gbk(statement));
            statement.clear();
        }
    }
    if (!Trimmed(statement).empty()) throw std::runtime_error(file.string() + ": statement without final ';'");
    return statements;
}

std::vector<std::string> FixtureStatements(const std::string& fixture) {
    return ScriptStatements(fs::path(DBUPGRADE_FIXTURES_DIR) / (fixture + ".sql"));
}

void BuildDatabaseFromScript(const fs::path& file, const fs::path& script) {
    const std::vector<std::string> statements = ScriptStatements(script);
    fs::remove(file);
    SqliteFile db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const std::string& statement : statements) {
        try {
            db.Execute(statement);
        } catch (const std::runtime_error& refused) {
            throw std::runtime_error(script.string() + ": " + Utf8(refused.what()));
        }
    }
}

void BuildDatabase(const fs::path& file, const std::string& fixture) {
    BuildDatabaseFromScript(file, fs::path(DBUPGRADE_FIXTURES_DIR) / (fixture + ".sql"));
}

std::vector<TextRow> QueryRows(const fs::path& file, const std::string& query, int columns) {
    OpenDatabase db(file);
    DbResultSet* cursor = nullptr;
    if (db->Query(query.c_str(), &cursor) != 0 || cursor == nullptr) {
        throw std::runtime_error("query failed: " + Utf8(query));
    }
    std::vector<TextRow> rows;
    for (; !cursor->IsEof(); cursor->MoveNext()) {
        TextRow row;
        for (int column = 0; column < columns; ++column) {
            const char* text = cursor->GetString(column);
            // The text is copied at once, because the cursor's pointer may not outlast the next
            // read or move.
            row.push_back(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    cursor->Release();
    return rows;
}

int ExecuteOn(const fs::path& file, const std::string& statement) {
    OpenDatabase db(file);
    return db->Execute(statement.c_str());
}

ScratchDirectory::ScratchDirectory() {
    std::random_device seed;
    // The process id and a random number together keep test processes that run side by side out of
    // each other's directories.
    const std::string name = "dbupgrade-test-" + std::to_string(getpid()) + "-" + std::to_string(seed());
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The overload with an error code does not report a failed removal by throwing, which in a
    // destructor would end the test process.
    fs::remove_all(path_, ignored);
}

void BuildSampleDatabases(const fs::path& directory) {
    BuildDatabase(directory / "vemradb.dat", "main_v30");
    BuildDatabase(directory / "VarUruzuvozi.dat", "arbitrage_initial");
}

}  // namespace testing_db
