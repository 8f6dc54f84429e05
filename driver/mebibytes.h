// Sizes as the tool's lines give them: mebibytes with one decimal.
#pragma once

#include <cstdint>
#include <string>

namespace upgrade {

// Up for what a run needs and down for what is free, so that a refusal never
// shows the two equal; to the nearest tenth elsewhere.
enum class Rounding { Nearest, Up, Down };

std::string Mebibytes(uint64_t bytes, Rounding rounding = Rounding::Nearest);

}  // namespace upgrade
