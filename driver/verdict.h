// The verdict of a run: whether each database holds the layout the release
// expects and its final version, and what the statements the run reported
// as refused were. Read with queries only: the table list, then
// "pragma table_info" for each layout table there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chains/common/layout.h"
#include "chains/common/reported_statements.h"
#include "library/vemradb.h"

namespace upgrade {

inline constexpr char kTableListQuery[] = "select name from sqlite_master where type='table';";

struct SchemaColumn {
    std::string name;
    int primaryKey;  // its place in the primary key from 1; 0 when not in it
};

struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;  // read for the layout's tables only
};

// What a database holds, as far as its layout asks.
struct Schema {
    // False when the table list or a table's columns could not be read.
    bool read = false;
    std::vector<SchemaTable> tables;
    // The database's indexes, asked only for a refused index of its own.
    std::optional<std::vector<std::string>> indexes;
};

Schema ReadSchema(DbConnection& db, const Layout& layout);

// What of `layout` the schema lacks, in layout order, each once: a table
// by its name, a column of a table that is there as "TABLE.COLUMN".
std::vector<std::string> LayoutGaps(const Layout& layout, const Schema& schema);

enum class Refusal {
    // It adds a column, table or index that is there.
    AlreadyThere,
    // An insert whose table holds a row with the same primary key.
    RowWithItsKey,
    Other,
};

// Classifies a refused statement of the database against its schema. An
// insert is checked with one query for its key ("select count(*) from T
// where K=V;"), an index with one for the indexes, both on `db`: the
// schema alone cannot tell either.
Refusal ClassifyRefusal(DbConnection& db, Schema& schema, const std::string& statement);

// A statement the run reported as refused, with the chain that sent it.
struct RefusedStatement {
    const char* chainFile;
    ReportedStatement reported;
};

// One database as the run leaves it.
struct DatabaseOutcome {
    const char* file;
    // Null when its connection was not opened; the verdict reads nothing
    // of it then.
    DbConnection* connection;
    const Layout& layout;
    int32_t finalVersion;
    bool versionStored;
    // The version read before the run, when it was above the final one.
    std::optional<int64_t> newerVersion;
    // The statements of this database the run reported as refused.
    std::vector<RefusedStatement> refused;
};

struct Verdict {
    bool complete = false;
    // The block for standard error, each line ending with a line end.
    std::string block;
    // For the run log's closing line: both final versions and the block's
    // first line.
    std::string summary;
};

// Reads each database's schema (in the order given), classifies its
// refused statements and gives the verdict.
Verdict GiveVerdict(std::vector<DatabaseOutcome>& databases);

}  // namespace upgrade
