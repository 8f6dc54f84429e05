// What a database's catalogue says of its version table, asked when its
// version query was refused: only a table that is not there lets a run set
// one up (or start from the fallback version). A table that is there and
// cannot be read now, or cannot be read at all, must not be taken for a
// missing one: every step would be sent again over an upgraded database.
#pragma once

#include <functional>

#include "library/vemradb.h"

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
    // The version query was answered; after a refusal, when asked once more
    // because the catalogue showed the table: the lock that refused it had
    // ended by then (the client was closed).
    Readable,
};

// Asks the catalogue; a version table found there is confirmed by
// `versionQueryAnswers`, which sends the version query once more and tells
// whether it was answered.
VersionTable AskVersionTable(DbConnection& db, const std::function<bool()>& versionQueryAnswers);

// Sends the version query through `versionQueryAnswers` and, when it is not
// answered, asks the catalogue as AskVersionTable does.
VersionTable FindVersionTable(DbConnection& db, const std::function<bool()>& versionQueryAnswers);

}  // namespace upgrade
