/*
 * Runs the main chain on recording databases from a chosen start version and compares where single
 * statements stand in the main connection's log. One statement stands for each of steps 119, 120
 * and 121, so comparing positions compares the order of the steps. A start at 119 must send 120,
 * then 119, then 121; a start at 120 must leave 119 out and still send the other two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chains/main/main_chain.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using namespace testing_db;

// The main connection's statements of one run of the chain.
struct Sent {
    std::vector<std::string> statements;
    // -1 for a statement not sent.
    long Position(const std::string& statement) const {
        const auto found = std::find(statements.begin(), statements.end(), Gbk(statement));
        return found == statements.end() ? -1 : found - statements.begin();
    }
};

Sent RunFrom(int startVersion) {
    testing_db::RecordingDatabases run;
    testing_db::Printed([&run, startVersion] { upgrade::RunMainChain(startVersion, run.databases, true, run.room, run.progress);  });
    return {run.log.Statements("main")};
}

// The first statements of steps 120, 119 and 121.
const char kStep120[] = "delete from tableupdatetime where id=8;";
const char kStep119[] = "CREATE TABLE InsertViewBtn(ID INTEGER PRIMARY KEY,BtnID integer,IsShow integer)";
const char kStep121[] = "alter table ArbitrageInstrumentInfo add cmbsource integer default 0";

TEST(MainStepsFrom91To144Test, Step120RunsBeforeStep119) {
    const Sent sent = RunFrom(119);
    // A missing statement has position -1, which would pass the next comparison, so presence comes
    // first. A missing 119 or 121 fails a comparison by itself.
    ASSERT_NE(sent.Position(kStep120), -1);
    EXPECT_LT(sent.Position(kStep120), sent.Position(kStep119));
    EXPECT_LT(sent.Position(kStep119), sent.Position(kStep121));
}

TEST(MainStepsFrom91To144Test, StartVersion120SkipsStep119) {
    const Sent sent = RunFrom(120);
    EXPECT_NE(sent.Position(kStep120), -1);
    EXPECT_EQ(sent.Position(kStep119), -1);
    EXPECT_NE(sent.Position(kStep121), -1);
}

}  // namespace
