// Reading a stored key in full: the integer a 32-bit read would cut is taken
// from its text; anything that is not an integer's text reads as before.
#include <gtest/gtest.h>

#include <cstdint>

#include "chains/common/row_loop.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::Cell;

long long KeyOf(const Cell& stored) {
    testing_db::CallLog log;
    testing_db::RecordingDb db("main", log);
    db.Rows("select ID from t;", {{stored}});
    DbResultSet* cursor = nullptr;
    EXPECT_EQ(db.Query("select ID from t;", &cursor), 0);
    const long long key = upgrade::ReadKey(*cursor, 0);
    cursor->Release();
    return key;
}

TEST(ReadKeyTest, GivesAnIntegerInFullAndAnythingElseAsGetIntDoes) {
    const std::pair<Cell, long long> cases[] = {
        {int64_t{10}, 10},
        {int64_t{4294967306}, 4294967306},
        {int64_t{-7}, -7},
        {INT64_MAX, INT64_MAX},
        {INT64_MIN, INT64_MIN},
        {std::string("4294967306"), 4294967306},
        {std::string("+4294967306"), 4294967306},
        {std::string("-4294967306"), -4294967306},
        // Not an integer's text: the 32-bit read.
        {std::string("4294967306abc"), 10},
        {std::string("99999999999999999999"), -1},
        {std::string("+-5"), 0},
        {std::string("++5"), 0},
        {std::string(""), 0},
        {std::string(" 12"), 12},
        {4294967306.0, 10},
        {testing_db::Null, 0},
    };
    for (const auto& [stored, key] : cases) EXPECT_EQ(KeyOf(stored), key) << key;
}

}  // namespace
