#pragma once
// Readable names for parameterised cases: gtest allows only letters, digits and '_', so a value
// such as -10.25 becomes "m10p25" and a case reads like "Score99_Boss".
#include <cstdio>
#include <string>

inline std::string numberName(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  std::string out;
  for (const char* p = buf; *p; ++p) {
    if (*p == '-')
      out += 'm';
    else if (*p == '.')
      out += 'p';
    else if (*p == '+')
      continue;
    else
      out += *p;
  }
  return out;
}
