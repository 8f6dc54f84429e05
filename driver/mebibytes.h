// Sizes as the tool's lines give them: mebibytes with one decimal.
#pragma once

#include <cstdint>
#include <string>

namespace upgrade {

// Up for what a run needs and down for what is free, so that a refusal never
// shows the two equal; to the nearest tenth elsewhere.
enum class Rounding { Nearest, Up, Down };

std::string Mebibytes(uint64_t bytes, Rounding rounding = Rounding::Nearest);

// The same figure in tenths of a mebibyte (rounded up or down), and the text
// of such a figure, for parts shown so that they add up to their whole.
uint64_t MebibyteTenths(uint64_t bytes, Rounding rounding);
std::string MebibyteTenthsText(uint64_t tenths);

}  // namespace upgrade
