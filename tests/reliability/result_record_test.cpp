// dbupgrade-result.json after a run, a stopped run and a restore, and
// --status --json, read back with a strict JSON reader: each field as the
// command left things, the working directory's GBK name in UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "tests/reliability/reliability_support.h"
#include "tests/support/gbk.h"
#include "tests/support/json.h"
#include "tests/support/sample_databases.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing_db::JsonValue;
using testing_db::ScratchDirectory;

constexpr char kRecord[] = "dbupgrade-result.json";
// "交易客户端" in UTF-8, spelled as bytes so that the compiler's GBK literals
// play no part.
constexpr char kClientFolderUtf8[] = "\xE4\xBA\xA4\xE6\x98\x93\xE5\xAE\xA2\xE6\x88\xB7\xE7\xAB\xAF";

JsonValue Parsed(const std::string& text) {
    const std::optional<JsonValue> value = testing_db::ParseJson(text);
    EXPECT_TRUE(value && value->kind == JsonValue::Kind::Object) << text;
    return value.value_or(JsonValue{});
}

JsonValue RecordIn(const fs::path& dir) { return Parsed(reliability::ReadBytes(dir / kRecord)); }

// The members every record has, for `command` that ended with `status`.
void ExpectHeading(const JsonValue& record, const std::string& command, int status, const fs::path& dir) {
    EXPECT_EQ(record["format"].Integer(), 1);
    EXPECT_EQ(record["tool"]["version"].text, DBUPGRADE_VERSION);
    EXPECT_EQ(record["tool"]["bits"].Integer(), static_cast<int64_t>(sizeof(void*) * 8));
    EXPECT_EQ(record["command"].text, command);
    EXPECT_EQ(record["exitStatus"].Integer(), status);
    EXPECT_EQ(record["directory"].text, testing_db::Utf8(fs::canonical(dir).string()));
}

void ExpectVersions(const JsonValue& versions, std::optional<int64_t> main, std::optional<int64_t> arbitrage) {
    EXPECT_EQ(versions["main"].IsNull(), !main);
    if (main) {
        EXPECT_EQ(versions["main"].Integer(), *main);
    }
    EXPECT_EQ(versions["arbitrage"].IsNull(), !arbitrage);
    if (arbitrage) {
        EXPECT_EQ(versions["arbitrage"].Integer(), *arbitrage);
    }
}

TEST(ResultRecordTest, ARunAStatusAndARestoreEachSayWhatTheyFound) {
    const ScratchDirectory scratch;
    const fs::path dir = scratch / testing_db::Gbk("交易客户端");
    fs::create_directory(dir);
    ASSERT_EQ(fs::canonical(dir).filename().string().size(), 10u);
    testing_db::BuildSampleDatabases(dir);

    const testing_db::ToolRun before = testing_db::RunTool(dir, {"--status", "--json"});
    EXPECT_EQ(before.exitStatus, 13) << before.errors;
    EXPECT_FALSE(fs::exists(dir / kRecord));
    const JsonValue pending = Parsed(before.output);
    ExpectHeading(pending, "status", 13, dir);
    EXPECT_EQ(pending["directory"].text.substr(pending["directory"].text.size() - 15), kClientFolderUtf8);
    ExpectVersions(pending["versions"]["before"], 30, std::nullopt);
    EXPECT_FALSE(pending["versions"].Has("after"));
    EXPECT_EQ(pending["pending"]["main"].text, "31-127, 129-200");
    EXPECT_EQ(pending["pending"]["arbitrage"].text, "0-43");
    EXPECT_FALSE(pending["warning"].boolean);
    EXPECT_TRUE(pending["lastRun"].IsNull());
    EXPECT_EQ(pending["backups"].items.size(), 0u);

    ASSERT_EQ(testing_db::RunTool(dir).exitStatus, 0);
    const JsonValue run = RecordIn(dir);
    ExpectHeading(run, "upgrade", 0, dir);
    ExpectVersions(run["versions"]["before"], 30, std::nullopt);
    ExpectVersions(run["versions"]["after"], 201, 44);
    EXPECT_EQ(run["verdict"].text.rfind("Upgrade complete: vemradb.dat at 201, VarUruzuvozi.dat at 44.", 0), 0u)
        << run["verdict"].text;
    EXPECT_TRUE(run["stopLine"].IsNull());
    ASSERT_EQ(run["backups"].items.size(), 1u);
    const std::string backup = run["backups"].items[0]["name"].text;
    EXPECT_TRUE(fs::is_directory(dir / "dbupgrade-backup" / backup)) << backup;
    EXPECT_TRUE(run["backups"].items[0]["verified"].boolean);

    const testing_db::ToolRun after = testing_db::RunTool(dir, {"--no-wait", "--json", "--status"});
    EXPECT_EQ(after.exitStatus, 0) << after.errors;
    const JsonValue upToDate = Parsed(after.output);
    ExpectHeading(upToDate, "status", 0, dir);
    ExpectVersions(upToDate["versions"]["before"], 201, 44);
    EXPECT_EQ(upToDate["pending"]["main"].text, "");
    EXPECT_EQ(upToDate["pending"]["arbitrage"].text, "");
    EXPECT_TRUE(upToDate["lastRun"]["finished"].boolean);
    EXPECT_EQ(upToDate["lastRun"]["exitStatus"].Integer(), 0);
    EXPECT_EQ(upToDate["backups"].items.size(), 1u);

    ASSERT_EQ(testing_db::RunTool(dir, {"--restore"}).exitStatus, 0);
    const JsonValue restore = RecordIn(dir);
    ExpectHeading(restore, "restore", 0, dir);
    EXPECT_TRUE(restore["verdict"].IsNull());
    ASSERT_EQ(restore["backups"].items.size(), 2u);
    EXPECT_EQ(restore["backups"].items[0]["name"].text, backup);
    EXPECT_TRUE(restore["backups"].items[1]["beforeRestore"].boolean);

    const testing_db::ToolRun restored = testing_db::RunTool(dir, {"--status", "--json"});
    EXPECT_EQ(restored.exitStatus, 13) << restored.errors;
    EXPECT_EQ(Parsed(restored.output)["pending"]["main"].text, "31-127, 129-200");
    EXPECT_EQ(Parsed(restored.output)["lastRun"]["exitStatus"].Integer(), 0);
    // No temporary name is left beside the record.
    EXPECT_FALSE(fs::exists(dir / (std::string(kRecord) + ".partial")));
}

// A run stopped by another program writing the main database: its stop line
// in the record, no verdict, and the versions it found.
TEST(ResultRecordTest, AStoppedRunRecordsItsStopLine) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    const ScratchDirectory gates;
    const fs::path gate = gates / "gate";
    testing_db::ToolOptions options{.library = reliability::kInterruptingLibrary};
    options.environment = {"DBUPGRADE_OPEN_GATE=" + gate.string()};
    auto tool = std::async(std::launch::async, [&] { return testing_db::RunTool(dir.path(), {}, options); });
    ASSERT_TRUE(reliability::ReachedTheGate(gate));
    testing_db::ToolRun run;
    {
        const reliability::LockHolder holder(dir / "vemradb.dat", std::chrono::hours(1));
        fs::remove(gate);
        run = tool.get();
    }
    ASSERT_EQ(run.exitStatus, 11) << run.errors;
    const JsonValue record = RecordIn(dir.path());
    ExpectHeading(record, "upgrade", 11, dir.path());
    ExpectVersions(record["versions"]["before"], 30, std::nullopt);
    ExpectVersions(record["versions"]["after"], std::nullopt, std::nullopt);
    EXPECT_TRUE(record["verdict"].IsNull());
    ASSERT_EQ(record["stopLine"].kind, JsonValue::Kind::String);
    EXPECT_NE(run.errors.find(record["stopLine"].text + "\n"), std::string::npos) << record["stopLine"].text;
}

TEST(ResultRecordTest, JsonGoesWithStatusOnly) {
    const ScratchDirectory dir;
    testing_db::BuildSampleDatabases(dir.path());
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--json"}, {"--json", "150"}, {"--restore", "--json"}}) {
        const testing_db::ToolRun run = testing_db::RunTool(dir.path(), arguments);
        EXPECT_EQ(run.exitStatus, 4) << arguments[0];
        EXPECT_EQ(run.output, "");
    }
    EXPECT_FALSE(fs::exists(dir / kRecord));
}

}  // namespace
