#include "chains/common/send.h"

#include "chains/common/console.h"

namespace upgrade {

bool Send(DbConnection& connection, const char* statement, ReportFormat report) {
    if (connection.Execute(statement) == 0) return true;
    PrintReport(report, statement);
    return false;
}

}  // namespace upgrade
