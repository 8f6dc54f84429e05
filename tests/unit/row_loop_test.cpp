// Reading a stored integer in full: the integer a 32-bit read would cut is
// taken from its text; anything that is not an integer's text reads as
// before, and a key that is NULL reads as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "chains/common/row_loop.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::Cell;

template <typename Read>
auto ReadOf(const Cell& stored, Read read) {
    testing_db::CallLog log;
    testing_db::RecordingDb db("main", log);
    db.Rows("select ID from t;", {{stored}});
    DbResultSet* cursor = nullptr;
    EXPECT_EQ(db.Query("select ID from t;", &cursor), 0);
    const auto value = read(*cursor);
    cursor->Release();
    return value;
}

long long KeyOf(const Cell& stored) {
    return ReadOf(stored, [](DbResultSet& row) { return upgrade::ReadInteger(row, 0); });
}

TEST(ReadIntegerTest, GivesAnIntegerInFullAndAnythingElseAsGetIntDoes) {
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

TEST(ReadMatchKeyTest, GivesNoneForNullOnlyAndEveryOtherValueAsReadIntegerDoes) {
    const std::pair<Cell, std::optional<long long>> cases[] = {
        {testing_db::Null, std::nullopt},
        {int64_t{0}, 0},
        {int64_t{5000000000}, 5000000000},
        {std::string(""), 0},
        {1.5, 1},
    };
    for (const auto& [stored, key] : cases) {
        EXPECT_EQ(ReadOf(stored, [](DbResultSet& row) { return upgrade::ReadMatchKey(row, 0); }), key)
            << key.value_or(-1);
    }
}

}  // namespace
