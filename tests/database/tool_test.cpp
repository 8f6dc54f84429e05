#include <gtest/gtest.h>

#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"

namespace {

using namespace testing_db;

TEST(ToolTest, PlaceholderRuns) {
    ScratchDirectory dir;
    BuildSampleDatabases(dir.path());
    const ToolRun run = RunTool(dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

}  // namespace
