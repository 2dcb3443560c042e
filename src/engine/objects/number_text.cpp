#include "engine/objects/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

std::string numText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // also folds -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  std::string s = buf;
  // Split off an exponent, trim trailing zeros of the mantissa, put the exponent back in the
  // E+07 form.
  std::string exp;
  auto e = s.find('E');
  if (e != std::string::npos) {
    exp = s.substr(e);
    s = s.substr(0, e);
  }
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (!exp.empty()) {
    // %G gives E+07 / E-05 already (at least two exponent digits).
    s += exp;
  }
  return s;
}

double reportNumber(float v) {
  if (!std::isfinite(v)) return v;  // written as null: JSON has no form for these
  char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
  // The browser build's C++ library has no floating-point to_chars: the fewest digits that
  // read back as the same float, which is what to_chars gives.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
#else
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v);
  if (ec != std::errc()) return v;
  *end = 0;
#endif
  return std::strtod(buf, nullptr);
}

}  // namespace eng
