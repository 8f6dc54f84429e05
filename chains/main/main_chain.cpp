#include "chains/main/main_chain.h"

#include "chains/common/row_loop.h"
#include "chains/common/run_steps.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"
#include "chains/main/steps.h"
#include "console/console.h"
#include "console/messages.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// Its one %d takes the version number. The same text is handed to `RunSteps` and composed once
// more at the end of the chain with `kMainDatabaseVersion`, so both write the same field.
constexpr char kStoreVersion[] = "update verinfo set dbversion=%d;";

}  // namespace

MainVersionRead ReadMainVersion(DbConnection& main) {
    DbResultSet* cursor = nullptr;
    MainVersionRead read;
    read.refused = main.Query(kMainVersionQuery, &cursor) != 0;
    read.answered = cursor != nullptr;
    read.version = TakeFirstRowInteger(cursor, [&read](DbResultSet& row) {
        read.versionLineValue = row.GetInt(0);
        const char* text = row.GetString(1);
        if (text != nullptr) read.productVersion = text;
    });
    return read;
}

// The function-local static is initialised by the first call only; later calls return the same
// vector, so references to its steps stay valid until the program ends.
const std::vector<Step>& MainChainSteps() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> all = MainStepsFrom31To90();
        // The tables are appended in the order named here, and that order is the chain order:
        // nothing sorts by step number, which would put step 119 before step 120.
        for (auto range : {MainStepsFrom91To144, MainStepsFrom145To200}) {
            std::vector<Step> more = range();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }();
    return steps;
}

MainOutcome RunMainChain(int64_t startVersion, const Databases& databases, bool recordsProgress, DiskRoom& room,
                         Progress& progress, ClientPause pause) {
    PrintMessage("软件正在操作,请勿关闭!\n");
    const Chain chain{ChainDatabase::Main, "vemradb.dat", kStoreVersion, kMainDatabaseVersion, recordsProgress};
    StepsOutcome outcome = RunSteps(MainChainSteps(), startVersion, databases, chain, room, progress);
    if (outcome.stop) return *outcome.stop;
    const bool stamped = Send(databases.main, Compose(kStoreVersion, kMainDatabaseVersion));
    if (!stamped) PrintMessage("Save db version fail.");
    PrintMessage("Execute Finished!");
    FlushConsole();
    if (pause == ClientPause::LeftOut) return MainRanThrough{stamped || outcome.finalVersionRecorded};
    // The client's own pause; the progress line says what it is.
    progress.ActivityStarted(Text(Message::kClientsPauseAfterTheMainChain, {"vemradb.dat", "VarUruzuvozi.dat"}), true);
    platform::PauseMilliseconds(2000);
    progress.ActivityEnded();
    return MainRanThrough{stamped || outcome.finalVersionRecorded};
}

}  // namespace upgrade
