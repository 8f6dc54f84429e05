// Stored rows made from a fuzzer's input: any number of rows and columns,
// each column NULL, an integer, a double or a text, with the values that
// trouble composed statements most (ends of the integer ranges, non-finite
// and huge doubles, quotes, semicolons, long texts) made likely.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/recording_db.h"

namespace fuzzing {

class FuzzedRows {
public:
    explicit FuzzedRows(FuzzedDataProvider& data) : data_(data) {}

    std::vector<testing_db::Row> Next();
    // Every text a cursor over the rows made so far can hand out.
    const std::set<std::string>& texts() const { return texts_; }

private:
    testing_db::Cell NextCell();
    std::string NextText();

    FuzzedDataProvider& data_;
    std::set<std::string> texts_;
};

}  // namespace fuzzing
