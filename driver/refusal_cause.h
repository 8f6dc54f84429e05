// Why the engine refused a statement of the run, as far as the database's
// schema afterwards can tell.
#pragma once

#include <string>

#include "chains/common/schema.h"
#include "library/vemradb.h"

namespace upgrade {

enum class RefusalCause {
    // It adds a column, table or index that is there, or moves a table aside
    // to a name that is there.
    AlreadyThere,
    // An insert whose table holds a row with the same primary key, or a copy
    // ("insert into T select ... from S") whose rows T holds by its key.
    RowWithItsKey,
    // An update of the version table: the final version read back after the
    // run tells whether it mattered.
    VersionRecord,
    Other,
};

// Classifies a refused statement of the database against its schema. An
// insert is checked with one query for its key ("select count(*) from T
// where K=V;"), after "pragma table_info" for a table whose columns the
// schema has not read, a copy with one for the rows it lacks, an index with
// one for the indexes, all on `db`: the schema alone cannot tell these.
RefusalCause ClassifyRefusal(DbConnection& db, Schema& schema, const std::string& statement);

// The table a statement changes (altered, indexed, inserted into, updated or
// deleted from), as it spells it; empty for any other statement.
std::string ChangedTable(const std::string& statement);

}  // namespace upgrade
