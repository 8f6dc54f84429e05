// A connection whose statements the progress times, for what the driver
// sends outside the chains: a file another program holds makes the library
// wait without a word, which the progress line then says.
#pragma once

#include "console/progress.h"
#include "library/forwarding_connection.h"

namespace upgrade {

class TimedConnection final : public ForwardingDbConnection {
public:
    TimedConnection(DbConnection& target, Progress& progress) : ForwardingDbConnection(target), progress_(progress) {}

    int Execute(const char* statement) override {
        progress_.StatementStarted();
        const int result = target().Execute(statement);
        progress_.StatementEnded();
        return result;
    }
    int Query(const char* statement, DbResultSet** cursor) override {
        progress_.StatementStarted();
        const int result = target().Query(statement, cursor);
        progress_.StatementEnded();
        return result;
    }

private:
    Progress& progress_;
};

}  // namespace upgrade
