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

// A 32-bit float as the shortest double that reads back as the same float, so a report shows
// -0.3 rather than -0.30000001192092896 and loses nothing.
double reportNumber(float v);

}  // namespace eng
