/*
 * Turns the fuzzer's bytes into rows of cells and remembers the text form of each non-NULL cell.
 * Next draws a row count, then for each row a width and that many cells from NextCell, which takes
 * its string values from NextText. All draws come from one provider shared with the caller, so the
 * order of calls decides which bytes become which cell. The remembered texts build up over
 * successive calls and are not cleared in between.
 */
#include "tests/fuzz/fuzzed_rows.h"

#include <cstdint>
#include <limits>

namespace fuzzing {
namespace {

// The sum is done in int64_t: 2147483647 + 1 gives 2147483648, where 32-bit arithmetic would
// overflow.
const int64_t kIntegers[] = {0, 1, -1, 48, 49, 55, 117, 128, 999, 1000,
                             std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                             int64_t{std::numeric_limits<int32_t>::max()} + 1,
                             std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
const double kDoubles[] = {0.0, -0.0, 0.2, 0.123456, 1e308, -1e308, 5e-324,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
const char* const kFragments[] = {"'", "''", "\"", "%s", "%d", "%n", "\\", ";", "; drop table ArOrder; --",
                                  "' or '1'='1", "--", "/*", "*/", "\xb5\x27", "\x81", "\xff\xfe",
                                  // The GBK names that the list-column procedures look for.
                                  "\xce\xaf\xcd\xd0\xbc\xdb\xb8\xf1", "\xd6\xb8\xc1\xee\xb1\xe0\xba\xc5"};

}  // namespace

std::vector<testing_db::Row> FuzzedRows::Next() {
    // Once the input is used up, a range gives its lower bound, so Next returns no rows.
    std::vector<testing_db::Row> rows(data_.ConsumeIntegralInRange<size_t>(0, 4));
    for (testing_db::Row& row : rows) {
        // Mostly as many columns as the widest query reads, sometimes fewer.
        const size_t columns = data_.ConsumeBool() ? 30 : data_.ConsumeIntegralInRange<size_t>(0, 31);
        for (size_t i = 0; i < columns; ++i) row.push_back(NextCell());
    }
    return rows;
}

testing_db::Cell FuzzedRows::NextCell() {
    switch (data_.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
            return testing_db::Null;
        case 1: {
            const int64_t value = data_.ConsumeIntegral<int64_t>();
            texts_.insert(std::to_string(value));
            return value;
        }
        case 2: {
            const int64_t value = data_.PickValueInArray(kIntegers);
            texts_.insert(std::to_string(value));
            return value;
        }
        case 3: {
            const double value = data_.ConsumeBool() ? data_.PickValueInArray(kDoubles)
                                                     : data_.ConsumeFloatingPoint<double>();
            // std::to_string would write 5e-324 as 0.000000, so a double's text comes from
            // EngineText instead.
            texts_.insert(testing_db::EngineText(value));
            return value;
        }
        default: {
            std::string text = NextText();
            // A cursor hands a text out up to its first zero byte.
            text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
            // Recorded after the cut, so that the set and the cell hold the same text.
            texts_.insert(text);
            return text;
        }
    }
}

// Joins up to six pieces: about three in eight are fragments, one in eight is a run of x, and half
// are random bytes. The longest result is 60000 bytes, and zero pieces give an empty text.
std::string FuzzedRows::NextText() {
    std::string text;
    const int pieces = data_.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < pieces; ++i) {
        switch (data_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
            case 1:
            case 2:
                text += data_.PickValueInArray(kFragments);
                break;
            case 3:
                text += std::string(data_.ConsumeIntegralInRange<size_t>(0, 10000), 'x');
                break;
            default:
                text += data_.ConsumeRandomLengthString(64);
                break;
        }
    }
    return text;
}

}  // namespace fuzzing
