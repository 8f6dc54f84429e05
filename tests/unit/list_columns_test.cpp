/*
 * Expands one description of list columns with two rows into insert statements and checks their
 * number and the second one, where IDX has become 1 because the count starts at `firstIdx` 0 with
 * row "a".
 */
#include <gtest/gtest.h>

#include "chains/common/step.h"

namespace {

using namespace upgrade;
using namespace upgrade::listcolumns;

TEST(ListColumnsTest, PlaceholderBuilds) {
    const ListColumns item{.list = 114,
                           .form = {.opening = "insert into listcolumns values("},
                           .values = {3289650, 6579300, Text("F"), 20, 64, IDX, 1, 1, 1, 0},
                           .firstIdx = 0,
                           .rows = {"a", "b"}};
    const auto statements = ListColumnsStatements(item);
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[1], "insert into listcolumns values(NULL,114,'b',3289650,6579300,'F',20,64,1,1,1,1,0);");
}

}  // namespace
