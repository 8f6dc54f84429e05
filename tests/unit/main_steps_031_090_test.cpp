// Steps 31 to 90 of the main chain against a database that refuses every
// statement: what is sent where, in which order, and the exact report of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chains/main/main_chain.h"
#include "tests/support/gbk.h"
#include "tests/support/recording_db.h"

namespace {

using testing_db::Gbk;
using testing_db::Utf8;

// The formats differ in small things, and the tests compare them byte for byte: the capital in
// "Sql", the blank after the colon, and whether a line end comes before, after or not at all. kR5
// and kR7 differ only in the blank before the line end.
const char* const kR1 = "\n Execute sql fail: [%s]";
const char* const kR2 = "\n Execute Sql fail: [%s]";
const char* const kR3 = "\n Execute sql fail:[%s]";
const char* const kR4 = "\n Execute Sql fail:[%s]";
const char* const kR5 = "Execute Sql fail -[%s].\n";
const char* const kR6 = "Execute Sql fail -[%s]";
const char* const kR7 = "Execute Sql fail -[%s]. \n";

// The text is put in by a plain replace and not by a printf call, so a percent sign in a statement
// does no harm. A format without "%s" would make replace throw. The whole report is turned into
// GBK, as the chain prints it.
std::string Report(const std::string& format, const std::string& statement) {
    std::string report = format;
    report.replace(report.find("%s"), 2, statement);
    return Gbk(report);
}

struct Sent {
    const char* connection;
    const char* format;
    const char* statement;
};

// Consecutive statements of the chain, found by their text among all the
// statements the chain sends, each sequence after the one before it.
struct Sequence {
    const char* what;
    // Must not be empty, since the failure message reads its front element.
    std::vector<Sent> sent;
};

// The statements of the steps' own transactions and their progress records.
bool IsTransactionOrRecord(const std::string& statement) {
    return statement == "Begin Transaction;" || statement == "Begin Immediate Transaction;" ||
           statement == "Commit Transaction;" || statement == "Rollback Transaction;" ||
           statement.rfind("update verinfo set dbversion=", 0) == 0;
}

// One run of the chain from version 31 on connections that refuse every
// statement of the steps (and keep their transactions and records): the
// tables' statements as they were sent.
struct RefusedRun : testing_db::RecordingDatabases {
    // Everything happens in the constructor: both connections are told what to refuse, the chain
    // runs once with its output captured, and the log is then filtered into `executed`. The
    // refusals have to be set before the run.
    RefusedRun() {
        main.FailWhen([](const std::string& statement) { return !IsTransactionOrRecord(statement); });
        arbitrage.FailWhen([](const std::string& statement) { return !IsTransactionOrRecord(statement); });
        output = testing_db::Printed([this] { upgrade::RunMainChain(31, databases, true, room, progress); });
        for (const testing_db::Call& call : log.calls) {
            // Only Execute calls are kept, and transactions and progress records are dropped.
            // Statements on both sides of a step's end thus become neighbours, which lets one
            // sequence reach across steps, as the one for steps 32 and 33 does.
            if (call.operation == "Execute" && !IsTransactionOrRecord(call.text)) executed.push_back(call);
        }
    }

    std::string output;
    // Holds the calls of both connections in the one order in which they were sent.
    std::vector<testing_db::Call> executed;
};

// The chain runs when a test first asks for it, and later tests in the same process share the
// result. It is const because a change made by one test would show in the others.
const RefusedRun& Refused() {
    static const RefusedRun run;
    return run;
}

// Checks samples from the chain rather than each statement: for every sequence it finds the
// statements as neighbours in the log, then checks their connections, then looks for their joined
// reports in the output.
TEST(MainSteps31To90Test, EachRefusedStatementIsSentInOrderAndReportedInItsFormat) {
    // The order of this table matters, because each search starts behind the sequence found
    // before. A new sequence has to go where the chain sends it, or it will not be found.
    const std::vector<Sequence> sequences = {
        {"first statements", {
            {"main", kR2, "ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;"},
            {"main", kR2, "ALTER TABLE QUICKINSERTORDER ADD AccountId VARCHAR(32) DEFAULT \"\";"},
        }},
        {"arbitrage statements of steps 32 and 33", {
            {"main", kR2, "insert into LISTCOLUMNS values(NULL,117,'投保',3289650,6579300,'Arial',20,46,16,1,0,0,0);"},
            {"arbitrage", kR2, "ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"},
            {"arbitrage", kR2, "ALTER TABLE ArOrder ADD Hedge1 VARCHAR(10) Default '1';"},
            {"main", kR2, "insert into LISTCOLUMNS values(NULL,117,'投保2',3289650,6579300,'Arial',20,46,17,1,0,0,0);"},
        }},
        {"reports without line end, statement without final ';'", {
            {"main", kR6, "insert into systemconfigs values(50,1,'改单提示')"},
            {"main", kR6, "update listcolumns set name='账号' where name='资金账号';"},
            {"main", kR2, "delete from listcolumns where listid=101 and name='保证金:动态权益';"},
        }},
        {"step 40 sends step 32's column again", {
            {"main", kR2, "insert into configitems values(12, '下单版设置');"},
            {"arbitrage", kR2, "ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"},
            {"main", kR2, "delete from listcolumns where listid=119 and name='持仓比例';"},
        }},
        {"last rows of list 114, then a doubled blank", {
            {"main", kR3, "insert into listcolumns values(NULL,114,'报单状态',3289650,6579300,'黑体',20,64,9,1,1,1,0);"},
            {"main", kR3, "insert into listcolumns values(NULL,114,'有效期',3289650,6579300,'黑体',20,64,10,1,1,1,0);"},
            {"main", kR3, "delete from  listcolumns where listid=117 and name='委托类型';"},
        }},
        {"own R2 report format in a step reporting with R4", {
            {"main", kR2, "insert into lists values(120, 13823727, 13099747, '持仓统计', 0, 260, 1366, 440, 16777215, 0, 'Arial', -21, 1, 0, 400, 9868950, 9868950, 9868950, 0, 0, 'Arial', 0, 0, 0);"},
            {"main", kR4, "insert into listcolumns values(NULL,120,'合约',3289650,6579300,'黑体',20,100,0,1,0,0,0);"},
        }},
        {"composed entry of step 61", {
            {"main", kR2, "delete from configitems where ID=13 and name='V2下单板设置';"},
            {"main", kR7, "insert into configitems values(13,'V2下单板设置')"},
            {"main", kR2, "delete from panesconfig where ID=22 and name='V1下单板';"},
        }},
        {"rows with a blank after every comma", {
            {"main", kR2, "delete from listcolumns where listid=100 and name='60';"},
            {"main", kR2, "insert into listcolumns values(NULL, 100, '5', 3289650, 6579300, '黑体', 20, 100, 29, 1, 0, 0, 0);"},
            {"main", kR2, "insert into listcolumns values(NULL, 100, '15', 3289650, 6579300, '黑体', 20, 100, 30, 1, 0, 0, 0);"},
        }},
        {"own R2 report format in a step reporting with R1", {
            {"main", kR1, "alter table TriggerOrder add hedge integer default 49;"},
            {"main", kR2, "insert into LISTCOLUMNS values(NULL,114,'投保',3289650,13099747,'黑体',20,46,15,1,0,0,0);"},
            {"main", kR1, "insert into listcolumns values(NULL,101,'市值',3289650,6579300,'黑体',20,100,16,1,0,0,0);"},
        }},
        {"rows in the step's format, then rows with their own R5 report format", {
            {"main", kR1, "insert into LISTCOLUMNS values(NULL,124,'最新价',3289650,6579300,'黑体',20,61,9,1,1,700,0);"},
            {"main", kR5, "insert into listcolumns values(NULL,123,'成交量',3289650,6579300,'黑体',20,100,10,1,1,700,0);"},
            {"main", kR5, "insert into listcolumns values(NULL,123,'持仓量',3289650,6579300,'黑体',20,100,11,0,1,700,0);"},
        }},
        {"end of step 81", {
            {"main", kR1, "alter table INSTRUMENT add OptionsType integer default 0;"},
            {"main", kR5, "alter table INSTRUMENT add undermul double default 1.0"},
            {"main", kR1, "alter table INSTRUMENTMARGIN add FixMargin double default 0.0;"},
        }},
        {"last statements", {
            {"main", kR1, "insert into LISTCOLUMNS values(NULL,118,'最新价',3289650,6579300,'黑体',20,35,11,1,0,400,0);"},
            {"main", kR4, "create table TriggeredTriggerOrder(AccountID varchar(20),TradingDay integer,TradingDate varchar(20),Message varchar(512))"},
        }},
    };

    const RefusedRun& refused = Refused();
    auto searchFrom = refused.executed.begin();
    for (const Sequence& run : sequences) {
        SCOPED_TRACE(run.what);
        // Only the text decides the match. The connection is checked afterwards, so a statement
        // sent to the wrong database is reported as that and not as missing.
        const auto found = std::search(searchFrom, refused.executed.end(), run.sent.begin(), run.sent.end(),
                                       [](const testing_db::Call& call, const Sent& sent) {
                                           return call.text == Gbk(sent.statement);
                                       });
        // Fatal, because `found` is used below and the following sequences depend on where this
        // one ended.
        ASSERT_TRUE(found != refused.executed.end())
            << "not sent in this order, after the sequence before: " << run.sent.front().statement;
        // Continuing behind the match keeps a statement that is sent twice, such as the Hedge
        // column of steps 32 and 40, from matching the same call again.
        searchFrom = found + static_cast<std::ptrdiff_t>(run.sent.size());
        std::string reports;
        for (size_t i = 0; i < run.sent.size(); ++i) {
            const Sent& sent = run.sent[i];
            const testing_db::Call& call = found[static_cast<std::ptrdiff_t>(i)];
            EXPECT_EQ(call.connection, sent.connection) << sent.statement;
            // The reports are joined without a separator, so they must follow each other in the
            // output with nothing between them. After a kR6 report, which has no line end, the
            // next kR6 report begins right behind its closing bracket.
            reports += Report(sent.format, sent.statement);
        }
        // This looks through the whole output, so it proves the order within a sequence but not
        // between sequences.
        EXPECT_NE(refused.output.find(reports), std::string::npos) << "reports not found in order:\n" << Utf8(reports);
    }
}

TEST(MainSteps31To90Test, FirstReportFollowsTheStartMessage) {
    // The message ends with a line end and kR2 begins with one, so an empty line stands between
    // them.
    const std::string start = Gbk("软件正在操作,请勿关闭!\n") +
                              Report(kR2, "ALTER TABLE QUICKINSERTORDER ADD AccountType INTEGER DEFAULT 0;");
    // substr gives a shorter text if the output is too short, so the comparison then fails in the
    // ordinary way and does not throw.
    EXPECT_EQ(Refused().output.substr(0, start.size()), start);
}

TEST(MainSteps31To90Test, OnlyTheOrderHedgeColumnsGoToTheArbitrageDatabase) {
    // Hedge stands here twice because step 40 sends it again after step 32. The comparison covers
    // the whole list, so an additional statement, a lost repetition or another order fails.
    const std::vector<std::string> expected = {
        Gbk("ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"),
        Gbk("ALTER TABLE ArOrder ADD Hedge1 VARCHAR(10) Default '1';"),
        Gbk("ALTER TABLE ArOrder ADD Hedge VARCHAR(10) Default '1';"),
    };
    std::vector<std::string> steps;
    // This reads the log of the one connection, which also holds the transactions and records of
    // the steps; they are taken out before the comparison.
    for (const std::string& statement : Refused().log.Statements("arbitrage")) {
        if (!IsTransactionOrRecord(statement)) steps.push_back(statement);
    }
    EXPECT_EQ(steps, expected);
}

}  // namespace
