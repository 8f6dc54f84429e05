// Composition of statements at run time: printf-style into a text that grows
// as needed (a statement is never cut), and stored texts as SQL literals.
#pragma once

#include <string>

#include "console/printf_format.h"

namespace upgrade {

// printf-style composition with the conversions statements use: %d, %lld,
// %f and %lf (six digits after the decimal point) and %s, with flags, width
// and precision. A double that is not finite, which printf writes as a word
// the engine would take for a column name ("inf", "nan"), is written as
// NonFiniteSql gives it.
std::string Compose(const char* format, ...) UPGRADE_PRINTF_FORMAT(1, 2);

// A double that is not finite as the SQL that reads back as that value:
// 9e999, -9e999, or NULL for a NaN.
const char* NonFiniteSql(double value);

// A double read from a stored row and written unchanged into another, as SQL
// that reads back as the same double: as %f writes it when that already does,
// so that the usual values keep their six-decimal form, else in the shortest
// form that does (up to 17 significant digits, possibly with an exponent,
// which the engine still reads as a real: "2.5e-07"). Not finite: as
// NonFiniteSql gives it. Computed values keep their own conversions.
std::string ExactDoubleSql(double value);

// A stored text as an SQL string literal: between single quotes, every single
// quote inside doubled. A NULL text (null pointer) becomes the keyword NULL.
std::string SqlLiteral(const char* text);

// The code of a one-character flag stored as text (offset, hedge): the first
// byte as a signed 8-bit number. An empty or NULL text gives 0.
int FlagCode(const char* text);

inline constexpr const char kBeginTransaction[] = "Begin Transaction;";
inline constexpr const char kCommitTransaction[] = "Commit Transaction;";
inline constexpr const char kRollbackTransaction[] = "Rollback Transaction;";

}  // namespace upgrade
