#include "chains/common/send.h"

namespace upgrade {

bool Send(ChainConnection& connection, const std::string& statement, ReportFormat reportFormat) {
    if (connection.Execute(statement.c_str()) == 0) return true;
    connection.Report(reportFormat, statement);
    return false;
}

}  // namespace upgrade
