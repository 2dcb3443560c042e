#pragma once
// Numbers as the game writes them into labels and log lines: a 32-bit float in its shortest
// general form with at most 7 significant digits, no trailing zeros, whole values without a
// decimal point (300, not 300.0); integers as plain digits.
#include <string>

namespace eng {

std::string numText(float v);
std::string numText(double v) = delete;  // say which precision is meant
inline std::string numText(int v) {
  return std::to_string(v);
}

}  // namespace eng
