#include "tests/support/sample_databases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "library/vemradb.h"
#include "tests/support/gbk.h"

namespace testing_db {
namespace fs = std::filesystem;
namespace {

// A connection of the stand-in library to an existing file, closed with the
// object.
class OpenDatabase {
public:
    explicit OpenDatabase(const fs::path& file, int flags = kOpenExisting) : db_(CreateVemraDB()) {
        if (db_->Open(file.c_str(), kOpenMode, flags) != 0) {
            db_->Close();
            throw std::runtime_error("cannot open " + file.string());
        }
    }
    ~OpenDatabase() { db_->Close(); }
    DbConnection* operator->() { return db_; }

private:
    DbConnection* db_;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string> FixtureStatements(const std::string& fixture) {
    std::istringstream script(ReadFile(fs::path(DBUPGRADE_FIXTURES_DIR) / (fixture + ".sql")));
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
    if (!Trimmed(statement).empty()) throw std::runtime_error(fixture + ": statement without final ';'");
    return statements;
}

void BuildDatabase(const fs::path& file, const std::string& fixture) {
    fs::remove(file);
    OpenDatabase db(file, kOpenOrCreate);
    for (const std::string& statement : FixtureStatements(fixture)) {
        ASSERT_EQ(db->Execute(statement.c_str()), 0) << fixture << ": " << Utf8(statement);
    }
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
    const std::string name = "dbupgrade-test-" + std::to_string(getpid()) + "-" + std::to_string(seed());
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void BuildSampleDatabases(const fs::path& directory) {
    BuildDatabase(directory / "vemradb.dat", "main_v30");
    BuildDatabase(directory / "VarUruzuvozi.dat", "arbitrage_initial");
}

}  // namespace testing_db
