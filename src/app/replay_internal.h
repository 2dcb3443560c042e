#pragma once
// What reading, recording and the session's options of a replay share: the text forms of its
// values and the header's table of fields. For src/app/replay*.cpp only.
#include <charconv>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/replay.h"

namespace app::replay_detail {

// Text fields keep to one line of printable ASCII: everything else, and '%', as %XX.
std::string escape(const std::string& s, bool spaces);
bool unescape(const std::string& s, std::string& out);

// A float written so that it reads back as the same float.
std::string floatText(float v);

// The words of a line, split at blanks.
std::vector<std::string> split(const std::string& line);

// A whole number in [lo, hi] that is all of the text.
template <class T>
bool whole(const std::string& s, T& v, T lo, T hi) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

// A finite number that is all of the text, within the bounds.
bool real(const std::string& s, float& v, float limit);
bool realD(const std::string& s, double& v, double lo, double hi);

constexpr long kMaxFrames = 1000000000L;

// The session's options as a replay's header keeps them, each written once, both ways: the
// header line's words and how they read back, the options they come from and go to, and for
// the play options a command line may give, the words it gives them in (a replay refuses
// different ones). A new option of play is one row here.
struct HeaderField {
  const char* key;  // the header line's first word
  size_t words;     // after the key
  std::string (*write)(const ReplayHeader&);
  bool (*read)(const std::vector<std::string>& w, ReplayHeader&);  // w[0] is the key
  void (*fromOptions)(const Options&, ReplayHeader&);
  void (*toOptions)(const ReplayHeader&, Options&);
  std::string (*given)(const ReplayHeader&);  // null: not an option of play
};

std::span<const HeaderField> headerFields();
const HeaderField* headerField(const std::string& key);  // null: no such field

}  // namespace app::replay_detail
