// What a database's catalogue says of its version table, asked when its
// version query was refused: only a table that is not there lets a run set
// one up (or start from the fallback version). A table that is there and
// cannot be read now, or cannot be read at all, must not be taken for a
// missing one: every step would be sent again over an upgraded database.
#pragma once


#include "driver/vemradb.h"

namespace upgrade {

// Both databases' version tables, by whatever case their name is stored in.
inline constexpr char kVersionTableQuery[] =
    "select count(*) from sqlite_master where type='table' and lower(name)='verinfo';";

enum class VersionTable {
    Absent,
    // The catalogue cannot be read now either: another program holds the
    // file.
    Unreadable,
    // There is one, of a layout the version query cannot read.
    UnknownLayout,
};

VersionTable AskVersionTable(DbConnection& db);

}  // namespace upgrade
