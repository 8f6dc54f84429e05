// Steps 145 to 200 in the main chain over a recording connection: the silent
// entry of step 193 and the removal step 195 from late start versions.
#include <gtest/gtest.h>

#include <algorithm>

#include "chains/main/main_chain.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::CallLog;
using testing_db::Gbk;
using testing_db::RecordingDb;

// Runs the main chain from late start versions and looks at what it prints and which statements it
// sends. MainChain wraps the recording databases: Run gives the printed text, and Sent searches
// the log for one exact statement. This query stands for the removal step, which reads the layout
// of list 128.
constexpr char kInstructionLayout[] = "select name,idx from listcolumns where listid=128;";

struct MainChain : testing_db::RecordingDatabases {
    std::string Run(int version) {
        return testing_db::Printed([this, version] { upgrade::RunMainChain(version, databases, true, room, progress); });
    }
    // True for a refused statement as well, since the log holds what was sent, not what succeeded.
    bool Sent(const std::string& statement) const {
        const auto statements = log.Statements();
        return std::find(statements.begin(), statements.end(), statement) != statements.end();
    }
};

TEST(Steps145To200Test, RefusedMacRowOfStep193PrintsNothingUnlikeItsNeighbours) {
    const std::string ip = Gbk("insert into LISTCOLUMNS VALUES(NULL,155,'IP',3289650,3289650,'黑体',10,60,6,1,0,0,0);");
    const std::string mac = Gbk("insert into LISTCOLUMNS VALUES(NULL,155,'MAC',3289650,3289650,'黑体',10,60,7,1,0,0,0);");
    const std::string next =
        Gbk("insert into LISTCOLUMNS values(NULL,138,'指令明细',3289650,6579300,'黑体',20,61,25,1,0,700,0);");
    MainChain chain;
    chain.main.FailWhen([&](const std::string& statement) { return statement == ip || statement == mac || statement == next; });
    // The whole output is compared, so a line for the MAC row, or for any other refused statement,
    // would fail the test. The chain goes on after each refusal.
    EXPECT_EQ(chain.Run(193), Gbk("软件正在操作,请勿关闭!\n") + "\n Execute sql fail: [" + ip + "]" +
                                  "\n Execute sql fail: [" + next + "]" + "Execute Finished!");
    EXPECT_TRUE(chain.Sent(mac));
}

TEST(Steps145To200Test, InstructionColumnIsRemovedFromStartVersions194And195) {
    const std::string addedToList128 =
        Gbk("insert into LISTCOLUMNS VALUES(NULL,128,'指令编号',3289650,6579300,'黑体',20,50,8,1,0,400,0);");
    struct Case {
        int version;
        bool added;
        bool removed;
    };
    // Step 193 adds the column and step 195 removes it, so a start at 194 sends the removal
    // without the insert, and 196 sends neither.
    for (const Case c : {Case{193, true, true}, Case{194, false, true}, Case{195, false, true}, Case{196, false, false}}) {
        MainChain chain;
        chain.Run(c.version);
        EXPECT_EQ(chain.Sent(addedToList128), c.added) << c.version;
        EXPECT_EQ(chain.Sent(kInstructionLayout), c.removed) << c.version;
    }
}

}  // namespace
