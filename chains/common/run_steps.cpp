#include "chains/common/run_steps.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "chains/common/console.h"
#include "chains/common/send.h"
#include "chains/common/sql_text.h"

namespace upgrade {
namespace {

// The chain's database as a procedure sees it inside its step's
// transaction: the procedure's own "Begin", "Commit" and "Rollback
// Transaction;" would end the step's transaction half way, so they are not
// sent and count as succeeded. Everything else goes through unchanged.
class InsideStepTransaction final : public DbConnection {
public:
    explicit InsideStepTransaction(DbConnection& connection) : connection_(connection) {}

    int Open(const char* fileName, int mode, int flags) override { return connection_.Open(fileName, mode, flags); }
    void Unused1() override { connection_.Unused1(); }
    void Unused2() override { connection_.Unused2(); }
    int Execute(const char* statement) override {
        for (const char* own : {kBeginTransaction, kCommitTransaction, kRollbackTransaction}) {
            if (std::strcmp(statement, own) == 0) return 0;
        }
        return connection_.Execute(statement);
    }
    int Query(const char* statement, DbResultSet** cursor) override { return connection_.Query(statement, cursor); }
    void Unused5() override { connection_.Unused5(); }
    void Unused6() override { connection_.Unused6(); }
    void Unused7() override { connection_.Unused7(); }
    void Unused8() override { connection_.Unused8(); }
    void Close() override { connection_.Close(); }

private:
    DbConnection& connection_;
};

DbConnection& ChainConnection(const Databases& databases, ChainDatabase database) {
    return database == ChainDatabase::Main ? databases.main : databases.arbitrage;
}

// A main step with statements for the arbitrage database.
bool WritesArbitrageToo(const Step& step, ChainDatabase database) {
    if (database != ChainDatabase::Main) return false;
    for (const Statement& statement : step.statements) {
        if (statement.target == Target::Arbitrage) return true;
    }
    return false;
}

// The step's statements, each to its database, or its procedure. Gives
// false when a statement whose entry clears the success flag failed.
bool SendBody(const Step& step, const Databases& databases, DbConnection& own) {
    if (step.procedure != nullptr) {
        step.procedure(databases);
        return true;
    }
    bool flagKept = true;
    for (const Statement& statement : step.statements) {
        DbConnection& connection = statement.target == Target::Arbitrage ? databases.arbitrage : own;
        if (!Send(connection, statement.text, statement.reportFormat.value_or(step.reportFormat)) &&
            statement.clearsSuccessFlag) {
            flagKept = false;
        }
    }
    return flagKept;
}

enum class Outcome { Committed, FlagCleared, TransactionRefused };

Outcome SendInTransaction(const Step& step, const Databases& databases, ChainDatabase database,
                          const std::optional<std::string>& record) {
    DbConnection& own = ChainConnection(databases, database);
    HeldReports reports;
    // The connections in the step's transaction, in the order begun; rolled
    // back, and committed, in the reverse order.
    std::vector<DbConnection*> begun;
    const auto rollBack = [&begun] {
        for (auto connection = begun.rbegin(); connection != begun.rend(); ++connection) {
            Send(**connection, kRollbackTransaction);
        }
    };

    if (!Send(own, kBeginTransaction)) return Outcome::TransactionRefused;
    begun.push_back(&own);
    if (record) Send(own, *record);
    if (WritesArbitrageToo(step, database)) {
        if (!Send(databases.arbitrage, kBeginTransaction)) {
            rollBack();
            return Outcome::TransactionRefused;
        }
        begun.push_back(&databases.arbitrage);
    }

    InsideStepTransaction inside(own);
    const Databases seen = database == ChainDatabase::Main ? Databases{inside, databases.arbitrage}
                                                           : Databases{databases.main, inside};
    if (!SendBody(step, seen, inside)) {
        // The failed statement changed nothing; the rollback undoes the record.
        rollBack();
        reports.Print();
        return Outcome::FlagCleared;
    }
    while (!begun.empty()) {
        if (!Send(*begun.back(), kCommitTransaction)) {
            rollBack();
            return Outcome::TransactionRefused;
        }
        begun.pop_back();
    }
    reports.Print();
    return Outcome::Committed;
}

}  // namespace

bool RunSteps(const std::vector<Step>& steps, int version, const Databases& databases, const Chain& chain) {
    std::vector<const Step*> toSend;
    for (const Step& step : steps) {
        if (step.number >= version) toSend.push_back(&step);
    }
    // Where a run cut off after each step must start again: the lowest number
    // among the steps after it (after 118 that is 119, though 120 comes next).
    std::vector<int> restartAt(toSend.size());
    int lowest = INT_MAX;
    for (size_t i = toSend.size(); i-- > 0;) {
        restartAt[i] = lowest;
        lowest = std::min(lowest, toSend[i]->number);
    }

    DbConnection& own = ChainConnection(databases, chain.database);
    bool flagKept = true;
    for (size_t i = 0; i < toSend.size(); ++i) {
        const Step& step = *toSend[i];
        std::optional<std::string> record;
        if (flagKept && i + 1 < toSend.size()) record = Compose(chain.storeVersion, restartAt[i]);
        switch (SendInTransaction(step, databases, chain.database, record)) {
            case Outcome::Committed:
                break;
            case Outcome::FlagCleared:
                flagKept = false;
                break;
            case Outcome::TransactionRefused:
                if (!SendBody(step, databases, own)) {
                    flagKept = false;
                } else if (record) {
                    Send(own, *record);
                }
                break;
        }
    }
    return flagKept;
}

}  // namespace upgrade
