// The pause the tests link in place of the real one: it records, and does
// not wait.
#pragma once

#include <vector>

namespace testing_db {

// Every pause asked for, in milliseconds.
std::vector<unsigned>& RecordedPauses();

}  // namespace testing_db
