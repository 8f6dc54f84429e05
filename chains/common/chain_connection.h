// The connections the chains send through: each knows its database and
// where the reports of the statements that fail on it go.
#pragma once

#include <string>
#include <vector>

#include "chains/common/chain_database.h"
#include "chains/common/reported_statements.h"
#include "console/report_format.h"
#include "library/forwarding_connection.h"

namespace upgrade {

class StepReports;

// One of the run's connections as a chain sends through it. A failed
// statement's report is printed at once and recorded without a step; through
// a step's view of the connection it is held with the step (StepReports).
class ChainConnection : public ForwardingDbConnection {
public:
    ChainConnection(DbConnection& target, ChainDatabase database, ReportedStatements& record)
        : ForwardingDbConnection(target), database_(database), record_(record) {}
    ChainConnection(const ChainConnection&) = delete;
    ChainConnection& operator=(const ChainConnection&) = delete;

    ChainDatabase database() const { return database_; }

    // Reports `statement` as failed in `reportFormat`; a silent format
    // reports nothing.
    void Report(ReportFormat reportFormat, const std::string& statement);

    // A procedure's row loop visited one more row of a query on the
    // connection; a step's view counts it in the chain's progress.
    virtual void RowVisited() {}

protected:
    // `connection` as a step sees it: its reports are held in `held`.
    ChainConnection(ChainConnection& connection, StepReports& held)
        : ForwardingDbConnection(connection), database_(connection.database_), record_(connection.record_),
          held_(&held) {}

private:
    const ChainDatabase database_;
    ReportedStatements& record_;
    StepReports* const held_ = nullptr;
};

// The reports of one step, held while its transaction is open. `Print`
// prints them in order and records each in its connection's record, once
// the step's commits have gone through; whatever is still held when the
// object goes is dropped with the step.
class StepReports {
public:
    explicit StepReports(int step) : step_(step) {}
    StepReports(const StepReports&) = delete;
    StepReports& operator=(const StepReports&) = delete;

    void Print();

private:
    friend class ChainConnection;
    struct Held {
        ReportedStatements& record;
        ReportedStatement statement;
    };

    const int step_;
    std::string reports_;
    std::vector<Held> held_;
};

}  // namespace upgrade
