// UTF-8 to GBK for the benchmark tools: fixture scripts and the texts of the
// generated rows are stored as the client stores them. The converter is the
// tests' one.
#pragma once

#include "tests/support/gbk.h"

namespace bench {

using testing_db::Gbk;

}  // namespace bench
