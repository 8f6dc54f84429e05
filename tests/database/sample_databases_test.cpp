// The sample databases build from their scripts and hold the version they
// stand for, before any test upgrades them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/sample_databases.h"

namespace {

using namespace testing_db;

struct Sample {
    const char* fixture;
    const char* versionQuery;
    std::optional<std::string> version;  // none: the version cannot be read
};

TEST(SampleDatabasesTest, EachBuildsAtItsOwnVersion) {
    const Sample samples[] = {
        {"main_v30", "select dbversion from verinfo;", "30"},
        {"arbitrage_initial", "select ver from verInfo where idx=0;", std::nullopt},
        {"arbitrage_v28", "select ver from verInfo where idx=0;", "28"},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.fixture);
        ScratchDirectory dir;
        const auto file = dir / "sample.dat";
        BuildDatabase(file, sample.fixture);
        if (sample.version) {
            const auto rows = QueryRows(file, sample.versionQuery, 1);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], sample.version);
        } else {
            EXPECT_NE(ExecuteOn(file, sample.versionQuery), 0);
        }
    }
}

}  // namespace
