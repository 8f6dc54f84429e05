// The formats in which a failed statement is reported.
#pragma once

namespace upgrade {

// A report format: printf-style, its one "%s" taking the failed statement's
// text; a format of nullptr is silent. The client's ten formats differ only
// in case, blanks, brackets and where the line ends:
//
//   R1   "\n Execute sql fail: [%s]"      R6   "Execute Sql fail -[%s]"
//   R2   "\n Execute Sql fail: [%s]"      R7   "Execute Sql fail -[%s]. \n"
//   R3   "\n Execute sql fail:[%s]"       R8   "ExeSql fail.[%s]"
//   R4   "\n Execute Sql fail:[%s]"       R9   "ExeSql fail. [%s]"
//   R5   "Execute Sql fail -[%s].\n"      R10  "Exesql fail. [%s]"
struct ReportFormat {
    const char* format;
};

inline constexpr ReportFormat R1{"\n Execute sql fail: [%s]"};
inline constexpr ReportFormat R2{"\n Execute Sql fail: [%s]"};
inline constexpr ReportFormat R3{"\n Execute sql fail:[%s]"};
inline constexpr ReportFormat R4{"\n Execute Sql fail:[%s]"};
inline constexpr ReportFormat R5{"Execute Sql fail -[%s].\n"};
inline constexpr ReportFormat R6{"Execute Sql fail -[%s]"};
inline constexpr ReportFormat R7{"Execute Sql fail -[%s]. \n"};
inline constexpr ReportFormat R8{"ExeSql fail.[%s]"};
inline constexpr ReportFormat R9{"ExeSql fail. [%s]"};
inline constexpr ReportFormat R10{"Exesql fail. [%s]"};
inline constexpr ReportFormat kSilent{nullptr};

}  // namespace upgrade
