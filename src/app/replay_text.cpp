// The text forms of a replay's values and the table of its header's fields, for reading, recording
// and the session's options alike.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ads/video_button.h"
#include "app/cli.h"
#include "app/replay_internal.h"

namespace app::replay_detail {

namespace {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
// The browser build's C++ library cannot read floating-point numbers with from_chars: strtod,
// held to what from_chars takes (no blanks, no '+', no hexadecimal, the whole text).
template <class T>
bool readReal(const std::string& s, T& v) {
  // This drops blanks, a plus sign and hexadecimal before strtod sees them. Words such as "inf"
  // and "nan" still get through, so real and realD test for finite values themselves.
  if (s.empty() || s.find_first_of(" \t\n\r\f\v+xX") != std::string::npos) return false;
  char* end = nullptr;
  v = static_cast<T>(std::strtod(s.c_str(), &end));
  // strtod stops at the first character it cannot use, so "1.5abc" ends at the a and is refused.
  return end == s.c_str() + s.size();
}
#else
template <class T>
bool readReal(const std::string& s, T& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both tests are needed: for "1.5abc" from_chars reports success, with p left at the a.
  return ec == std::errc() && p == s.data() + s.size();
}
#endif

// Gives the three ad values as one comma-separated text: fill 0.5, latency 1 and a negative close
// give "fill=0.5,latency=1,close=never". The header line's own form is three separate words.
std::string adsOption(const ReplayHeader& h) {
  return "fill=" + floatText(h.adFill) + ",latency=" + floatText(h.adLatency) + ",close=" +
         (h.adClose < 0 ? std::string("never") : floatText(static_cast<float>(h.adClose)));
}

// Each row holds a key, its number of values, and functions that write the values, parse them,
// take them from the options, put them back and give the option's text; that last one may be null.
// The parsers index from w[1] up to that number without looking at the size of w, so the words
// must be counted before a parser runs.
const HeaderField kHeaderFields[] = {
    {"seed", 1, [](const ReplayHeader& h) { return std::to_string(h.seed); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       return whole<uint64_t>(w[1], h.seed, 0, 0xffffffffULL);
     },
     [](const Options& o, ReplayHeader& h) { h.seed = o.engine.seed; },
     [](const ReplayHeader& h, Options& o) { o.engine.seed = h.seed; },
     [](const ReplayHeader& h) { return std::to_string(h.seed); }},
    {"fps", 1, [](const ReplayHeader& h) { return std::to_string(h.fps); },
     [](const std::vector<std::string>& w, ReplayHeader& h) { return whole(w[1], h.fps, 1, 1000); },
     [](const Options& o, ReplayHeader& h) { h.fps = o.engine.fps; },
     [](const ReplayHeader& h, Options& o) { o.engine.fps = h.fps; },
     [](const ReplayHeader& h) { return std::to_string(h.fps); }},
    {"size", 1,
     [](const ReplayHeader& h) { return std::to_string(h.width) + "x" + std::to_string(h.height); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // "1280x720" is cut at the first x into 1280 and 720; without an x nothing is parsed.
       const auto x = w[1].find('x');
       return x != std::string::npos && whole(w[1].substr(0, x), h.width, 160, 7680) &&
              whole(w[1].substr(x + 1), h.height, 90, 4320);
     },
     [](const Options& o, ReplayHeader& h) {
       h.width = o.engine.width;
       h.height = o.engine.height;
     },
     [](const ReplayHeader& h, Options& o) {
       o.engine.width = h.width;
       o.engine.height = h.height;
     },
     [](const ReplayHeader& h) {
       return std::to_string(h.width) + "x" + std::to_string(h.height);
     }},
    {"touch", 1, [](const ReplayHeader& h) { return floatText(h.touchPixel); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // real limits only the magnitude, so -5 passes it and the second test refuses it. By then
       // h.touchPixel already holds -5: after a false return the header must not be used.
       return real(w[1], h.touchPixel, 100) && h.touchPixel >= 0;
     },
     [](const Options& o, ReplayHeader& h) { h.touchPixel = o.engine.touchPixel; },
     [](const ReplayHeader& h, Options& o) { o.engine.touchPixel = h.touchPixel; },
     [](const ReplayHeader& h) { return floatText(h.touchPixel); }},
    {"scene", 1, [](const ReplayHeader& h) { return h.scene; },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // The match is exact, case included, and h.scene changes only after it succeeds.
       if (w[1] != "Menu" && w[1] != "play" && w[1] != "shop") return false;
       h.scene = w[1];
       return true;
     },
     [](const Options& o, ReplayHeader& h) { h.scene = o.scene; },
     [](const ReplayHeader& h, Options& o) { o.scene = h.scene; },
     [](const ReplayHeader& h) { return h.scene; }},
    {"dev", 1, [](const ReplayHeader& h) { return std::string(h.dev ? "1" : "0"); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // Going through an int bounded to 0 and 1 leaves h.dev untouched when the word is refused.
       int v = 0;
       if (!whole(w[1], v, 0, 1)) return false;
       h.dev = v == 1;
       return true;
     },
     [](const Options& o, ReplayHeader& h) { h.dev = o.engine.dev; },
     [](const ReplayHeader& h, Options& o) { o.engine.dev = h.dev; },
     [](const ReplayHeader& h) { return std::string(h.dev ? "1" : "0"); }},
    {"autoplay", 1, [](const ReplayHeader& h) { return std::string(h.autoplay ? "1" : "0"); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       int v = 0;
       if (!whole(w[1], v, 0, 1)) return false;
       h.autoplay = v == 1;
       return true;
     },
     [](const Options& o, ReplayHeader& h) { h.autoplay = o.autoplay; },
     // The replay's own player rides along instead (see app::Session).
     [](const ReplayHeader&, Options&) {}, nullptr},
    {"ads", 3,
     [](const ReplayHeader& h) {
       char ads[128];
       // The c_str pointers belong to temporaries that live until this statement ends. Fill 1,
       // latency 0.5 and close 2 give "1 0.5 2.000000", and every negative close is written as -1.
       std::snprintf(ads, sizeof ads, "%s %s %s", floatText(h.adFill).c_str(),
                     floatText(h.adLatency).c_str(),
                     h.adClose < 0 ? "-1" : std::to_string(h.adClose).c_str());
       return std::string(ads);
     },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // The fill runs from 0 to 1, the latency from 0 to 3600, and the close from -1, which
       // stands for never, to 3600.
       return real(w[1], h.adFill, 1) && h.adFill >= 0 && real(w[2], h.adLatency, 3600) &&
              h.adLatency >= 0 && realD(w[3], h.adClose, -1, 3600);
     },
     [](const Options& o, ReplayHeader& h) {
       h.adFill = o.engine.adFill;
       h.adLatency = o.engine.adLatency;
       // Session::start hands the ads the result of this same function, so the header records the
       // delay in force rather than the raw option.
       h.adClose = autoCloseFor(o);
     },
     [](const ReplayHeader& h, Options& o) {
       o.engine.adFill = h.adFill;
       o.engine.adLatency = h.adLatency;
       o.adAutoClose = h.adClose;
     },
     adsOption},
    {"clock", 1, [](const ReplayHeader& h) { return std::to_string(h.clock); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       // The upper bound is 2 to the power 40, or 1099511627776.
       return whole<int64_t>(w[1], h.clock, 0, 1LL << 40);
     },
     [](const Options&, ReplayHeader& h) { h.clock = game::buttonshowvideo::systemUtcNow(); },
     [](const ReplayHeader&, Options&) {}, nullptr},
    {"digests", 1, [](const ReplayHeader& h) { return std::to_string(h.digestEvery); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       return whole(w[1], h.digestEvery, 0L, kMaxFrames);
     },
     [](const Options& o, ReplayHeader& h) { h.digestEvery = o.digestEvery; },
     [](const ReplayHeader& h, Options& o) { o.digestEvery = h.digestEvery; }, nullptr},
};

}  // namespace

// Text fields keep to one line of printable ASCII: everything else, and '%', as %XX.
std::string escape(const std::string& s, bool spaces) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would give a negative index into hex below.
  for (unsigned char c : s) {
    if (c < 0x21 || c > 0x7e || c == '%') {
      // With spaces true a blank becomes %20, which keeps the text one word for split.
      if (c == ' ' && !spaces) {
        out += ' ';
        continue;
      }
      out += '%';
      // The high four bits come first: '%' is 0x25 and becomes %25.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool unescape(const std::string& s, std::string& out) {
  // Clearing first means s and out must be different strings. After a failure out keeps what was
  // decoded up to the bad escape.
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Two characters must follow the '%', so a text ending in "%4" is refused.
    if (i + 2 >= s.size()) return false;
    auto val = [](char c) {
      // Only upper-case digits count, as escape writes them: "%c3" is refused.
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int a = val(s[i + 1]), b = val(s[i + 2]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
    // Moves to the second digit; the loop's own step then passes it.
    i += 2;
  }
  return true;
}

// A float written so that it reads back as the same float.
std::string floatText(float v) {
  char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
  // No floating-point to_chars in the browser build's C++ library: the fewest digits that read
  // back as the same float.
  for (int digits = 1; digits <= 9; ++digits) {
    // Nine significant digits are enough for any finite float, and 0.1f already stops at one. NaN
    // never compares equal, so it runs through all nine passes.
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
#else
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  return ec == std::errc() ? std::string(buf, end) : "0";
#endif
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  // Runs of blanks count as one separator and no word is empty; a blank line gives an empty
  // vector.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool real(const std::string& s, float& v, float limit) {
  // v is written before the range is tested, so a caller must ignore it after false.
  return readReal(s, v) && std::isfinite(v) && std::fabs(v) <= limit;
}

bool realD(const std::string& s, double& v, double lo, double hi) {
  // Both ends are included, and unlike in real the range need not be symmetric about zero.
  return readReal(s, v) && std::isfinite(v) && v >= lo && v <= hi;
}

std::span<const HeaderField> headerFields() {
  return kHeaderFields;
}

const HeaderField* headerField(const std::string& key) {
  for (const HeaderField& f : headerFields())
    if (key == f.key) return &f;
  // An unknown key gives null, which callers must test for. Other results point into the static
  // table and stay valid.
  return nullptr;
}

}  // namespace app::replay_detail
