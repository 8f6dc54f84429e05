#include "chains/common/send.h"

#include "console/console.h"

namespace upgrade {

bool Send(DbConnection& connection, const std::string& statement, ReportFormat reportFormat) {
    if (connection.Execute(statement.c_str()) == 0) return true;
    PrintReport(reportFormat, statement.c_str());
    return false;
}

}  // namespace upgrade
