#pragma once
// The daily challenge's seed: one a UTC day, the same for every player. The game seeds the day's
// run with it and the board's verifier checks a daily run against it, so both read this one
// function; changing it changes every day's run and refuses the runs already played.
//
// A day is written "YYYY-MM-DD" (UTC). Header-only and free of the engine, so the server builds
// it without the game.
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// True for a real calendar date written "YYYY-MM-DD" with a year from 2000 to 9999.
constexpr bool isDailyDay(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (day[i] < '0' || day[i] > '9') return false;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (day[i] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (y < 2000 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The seed of the day's run, from 1 to 4294967295 (the range of --seed, less 0). FNV-1a over the
// date's text, folded to 32 bits: stable across compilers and builds.
constexpr uint64_t dailySeed(std::string_view day) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : std::string_view("herorun-daily "))
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  for (char c : day) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  const uint64_t folded = (h ^ (h >> 32)) & 0xffffffffULL;
  return folded == 0 ? 1 : folded;
}

// The UTC day "YYYY-MM-DD" of a moment given in seconds since 1970 (days from civil time, the
// proleptic Gregorian calendar).
inline std::string dailyDay(int64_t utcSeconds) {
  int64_t z = (utcSeconds >= 0 ? utcSeconds : utcSeconds - 86399) / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[16];
  const int64_t yy = y < 0 ? 0 : y > 9999 ? 9999 : y;
  buf[0] = static_cast<char>('0' + yy / 1000);
  buf[1] = static_cast<char>('0' + yy / 100 % 10);
  buf[2] = static_cast<char>('0' + yy / 10 % 10);
  buf[3] = static_cast<char>('0' + yy % 10);
  buf[4] = '-';
  buf[5] = static_cast<char>('0' + m / 10);
  buf[6] = static_cast<char>('0' + m % 10);
  buf[7] = '-';
  buf[8] = static_cast<char>('0' + d / 10);
  buf[9] = static_cast<char>('0' + d % 10);
  return std::string(buf, 10);
}

}  // namespace game
