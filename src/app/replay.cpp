#include "app/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "ads/video_button.h"
#include "app/cli.h"
#include "app/harness.h"
#include "engine/objects/engine.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "screens/replay_save.h"

#ifndef HERORUN_VERSION
#define HERORUN_VERSION "dev"
#endif

namespace app {

const char* buildVersion() {
  return HERORUN_VERSION;
}

namespace {

using Ev = eng::Input::Event;

// Text fields keep to one line of printable ASCII: everything else, and '%', as %XX.
std::string escape(const std::string& s, bool spaces) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x21 || c > 0x7e || c == '%') {
      if (c == ' ' && !spaces) {
        out += ' ';
        continue;
      }
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    auto val = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int a = val(s[i + 1]), b = val(s[i + 2]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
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
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
#else
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "0";
#endif
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

template <class T>
bool whole(const std::string& s, T& v, T lo, T hi) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
// The browser build's C++ library cannot read floating-point numbers with from_chars: strtod,
// held to what from_chars takes (no blanks, no '+', no hexadecimal, the whole text).
template <class T>
bool readReal(const std::string& s, T& v) {
  if (s.empty() || s.find_first_of(" \t\n\r\f\v+xX") != std::string::npos) return false;
  char* end = nullptr;
  v = static_cast<T>(std::strtod(s.c_str(), &end));
  return end == s.c_str() + s.size();
}
#else
template <class T>
bool readReal(const std::string& s, T& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}
#endif

bool real(const std::string& s, float& v, float limit) {
  return readReal(s, v) && std::isfinite(v) && std::fabs(v) <= limit;
}

bool realD(const std::string& s, double& v, double lo, double hi) {
  return readReal(s, v) && std::isfinite(v) && v >= lo && v <= hi;
}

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

std::string adsOption(const ReplayHeader& h) {
  return "fill=" + floatText(h.adFill) + ",latency=" + floatText(h.adLatency) + ",close=" +
         (h.adClose < 0 ? std::string("never") : floatText(static_cast<float>(h.adClose)));
}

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
    {"scene", 1, [](const ReplayHeader& h) { return h.scene; },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       if (w[1] != "Menu" && w[1] != "play" && w[1] != "shop") return false;
       h.scene = w[1];
       return true;
     },
     [](const Options& o, ReplayHeader& h) { h.scene = o.scene; },
     [](const ReplayHeader& h, Options& o) { o.scene = h.scene; },
     [](const ReplayHeader& h) { return h.scene; }},
    {"dev", 1, [](const ReplayHeader& h) { return std::string(h.dev ? "1" : "0"); },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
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
       std::snprintf(ads, sizeof ads, "%s %s %s", floatText(h.adFill).c_str(),
                     floatText(h.adLatency).c_str(),
                     h.adClose < 0 ? "-1" : std::to_string(h.adClose).c_str());
       return std::string(ads);
     },
     [](const std::vector<std::string>& w, ReplayHeader& h) {
       return real(w[1], h.adFill, 1) && h.adFill >= 0 && real(w[2], h.adLatency, 3600) &&
              h.adLatency >= 0 && realD(w[3], h.adClose, -1, 3600);
     },
     [](const Options& o, ReplayHeader& h) {
       h.adFill = o.engine.adFill;
       h.adLatency = o.engine.adLatency;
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

const HeaderField* headerField(const std::string& key) {
  for (const HeaderField& f : kHeaderFields)
    if (key == f.key) return &f;
  return nullptr;
}

}  // namespace

bool ReplayLines::take(std::string raw, Replay& out, ReplayRecord* rec, bool* isRecord,
                       std::string* why) {
  *isRecord = false;
  auto bad = [&](const std::string& what) {
    if (why) *why = "line " + std::to_string(number_) + ": " + what;
    return false;
  };
  ++number_;
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  if (raw.empty()) return true;
  if (ended_) return bad("text after the end line");
  const auto w = split(raw);
  if (w.empty()) return true;
  ReplayHeader& h = out.header;
  if (!sawFormat_) {
    int fmt = 0;
    if (w.size() != 2 || w[0] != "herorun-replay")
      return bad("not a Hero Run replay (it must start with \"herorun-replay\")");
    if (!whole(w[1], fmt, 1, 1000000))
      return bad("bad format number \"" + escape(w[1], true) + "\"");
    if (fmt != kReplayFormat)
      return bad("replay format " + w[1] + "; this build reads format " +
                 std::to_string(kReplayFormat));
    sawFormat_ = true;
    return true;
  }
  if (!started_) {
    const std::string& k = w[0];
    const size_t n = w.size();
    if (k == "version" && n == 2) {
      h.version = w[1];
      sawVersion_ = true;
    } else if (const HeaderField* field = headerField(k); field && n == field->words + 1) {
      if (!field->read(w, h))
        return bad(std::string("bad ") + k + (field->words > 1 ? " line" : ""));
    } else if (k == "setting" && n == 4) {
      ReplaySettings s;
      if (!unescape(w[1], s.key) || !unescape(w[3], s.value)) return bad("bad escape");
      s.type = w[2];
      int i;
      float f;
      if (s.type == "int"     ? !whole(s.value, i, INT32_MIN, INT32_MAX)
          : s.type == "float" ? !real(s.value, f, std::numeric_limits<float>::max())
                              : s.type != "text")
        return bad("bad setting \"" + escape(s.key, true) + "\"");
      if (h.settings.size() >= 10000) return bad("too many settings");
      h.settings.push_back(std::move(s));
    } else if (k == "start" && n == 1) {
      if (!sawVersion_) return bad("no version before start");
      started_ = true;
    } else {
      return bad("unknown header line \"" + escape(k, true) + "\"");
    }
    return true;
  }
  if (w[0] == "end") {
    if (w.size() != 3 || !whole(w[1], out.frames, 0L, kMaxFrames)) return bad("bad end line");
    if (w[2] != "frames" && w[2] != "quit" && w[2] != "application") return bad("bad exit");
    if (out.frames < lastFrame_) return bad("the end comes before the last event");
    out.exit = w[2];
    ended_ = true;
    return true;
  }
  ReplayRecord r;
  if (w.size() < 2 || !whole(w[0], r.frame, 0L, kMaxFrames)) return bad("expected a frame number");
  if (r.frame < lastFrame_) return bad("frames go back");
  lastFrame_ = r.frame;
  const std::string& kind = w[1];
  if (kind == "k") {
    if (w.size() != 4 || (w[2] != "d" && w[2] != "u")) return bad("bad key event");
    r.input.key = eng::keyFromName(w[3]);
    if (r.input.key == eng::KeyCode::Unknown) return bad("unknown key");
    r.input.kind = w[2] == "d" ? Ev::KeyDown : Ev::KeyUp;
  } else if (kind == "f") {
    if (w.size() < 4 || w[2].size() != 1 || !whole(w[3], r.input.id, 0, 9))
      return bad("bad finger event");
    const char a = w[2][0];
    if (a == 'c') {
      if (w.size() != 4) return bad("bad finger event");
      r.input.kind = Ev::FCancel;
    } else {
      if (w.size() != 6 || !real(w[4], r.input.pos.x, 1e6f) || !real(w[5], r.input.pos.y, 1e6f))
        return bad("bad finger event");
      if (a == 'd')
        r.input.kind = Ev::FDown;
      else if (a == 'm')
        r.input.kind = Ev::FMove;
      else if (a == 'u')
        r.input.kind = Ev::FUp;
      else if (a == 't')
        r.input.kind = Ev::FTap;
      else
        return bad("bad finger event");
    }
  } else if (kind == "s" || kind == "e") {
    // The text is the rest of the line after "FRAME KIND ".
    const size_t at = raw.find_first_not_of(' ', raw.find(' '));
    if (at == std::string::npos || at + 2 > raw.size()) return bad("empty record");
    if (!unescape(raw.substr(at + 2), r.text)) return bad("bad escape");
    r.kind = kind[0];
    if (kind == "s") {
      std::string whyNot;
      const auto cw = split(r.text);
      if (cw.empty() || !checkCommand(r.text, &whyNot)) return bad("bad command");
      const std::string& v = cw[0];
      if (v != "set" && v != "scene" && v != "call" && v != "run" && v != "dump" && v != "quit")
        return bad("command \"" + v + "\" is not kept in replays");
    }
  } else if (kind == "a") {
    if (w.size() != 4 || !real(w[2], r.input.pos.x, 1e6f) || !real(w[3], r.input.pos.y, 1e6f))
      return bad("bad ad tap");
    r.kind = 'a';
  } else if (kind == "x") {
    if (w.size() != 2) return bad("bad quit");
    r.kind = 'x';
  } else if (kind == "c") {
    int64_t v = 0;
    if (w.size() != 4 || !whole<int64_t>(w[2], v, 0, 1LL << 40) ||
        !whole<long long>(w[3], r.read, 0, 1LL << 50))
      return bad("bad clock reading");
    r.digest = static_cast<uint64_t>(v);
    r.kind = 'c';
  } else if (kind == "h") {
    if (w.size() != 3 || w[2].size() != 16) return bad("bad digest");
    auto [p, ec] = std::from_chars(w[2].data(), w[2].data() + 16, r.digest, 16);
    if (ec != std::errc() || p != w[2].data() + 16) return bad("bad digest");
    r.kind = 'h';
  } else {
    return bad("unknown record \"" + escape(kind, true) + "\"");
  }
  *rec = std::move(r);
  *isRecord = true;
  return true;
}

bool ReplayLines::finish(std::string* why) const {
  if (!sawFormat_) {
    if (why) *why = "the file is empty";
    return false;
  }
  if (!ended_) {
    if (why) *why = "the replay is cut short (no end line)";
    return false;
  }
  return true;
}

bool parseReplay(const std::string& text, Replay& out, std::string* why) {
  out = Replay{};
  std::istringstream in(text);
  ReplayLines lines;
  ReplayRecord r;
  bool isRecord = false;
  for (std::string raw; std::getline(in, raw);) {
    if (!lines.take(std::move(raw), out, &r, &isRecord, why)) {
      // A last line without its end is what a write cut off leaves (a full disk, a kill).
      if (in.eof() && why) *why = "the replay is cut short (its last line is not whole)";
      return false;
    }
    if (isRecord) out.records.push_back(std::move(r));
  }
  for (const ReplayRecord& x : out.records) out.digests += x.kind == 'h';
  return lines.finish(why);
}

ReplayFile::~ReplayFile() {
  if (f_) std::fclose(f_);
}

bool ReplayFile::open(const std::string& path, std::string* why) {
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_ && why) *why = std::strerror(errno);
  return f_ != nullptr;
}

bool ReplayFile::next(std::string* line, std::string* why) {
  line->clear();
  if (!f_) return false;
  for (;;) {
    if (at_ == end_) {
      end_ = std::fread(buf_.data(), 1, buf_.size(), f_);
      at_ = 0;
      if (end_ == 0) {
        if (std::ferror(f_)) {
          if (why) *why = std::string("reading failed: ") + std::strerror(errno);
          return false;
        }
        if (line->empty()) return false;
        ++lines_;
        cut_ = true;
        return true;  // a last line without its end
      }
    }
    const char* from = buf_.data() + at_;
    const void* nl = std::memchr(from, '\n', end_ - at_);
    const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : end_ - at_;
    if (line->size() + n > kMaxLine) {
      if (why)
        *why = "line " + std::to_string(lines_ + 1) + " is longer than " +
               std::to_string(kMaxLine >> 20) + " MiB";
      return false;
    }
    line->append(from, n);
    at_ += n;
    if (nl) {
      ++at_;
      ++lines_;
      return true;
    }
  }
}

bool readReplay(const std::string& path, Replay& out, std::string* why, bool* unreadable,
                size_t memoryLimit) {
  out = Replay{};
  *unreadable = true;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *why = "it is a folder";
    return false;
  }
  ReplayFile file;
  if (!file.open(path, why)) return false;
  // A plain file is read again as it plays; anything else (a pipe) only once, so into memory.
  const bool again = std::filesystem::is_regular_file(path, ec);
  ReplayLines lines;
  ReplayRecord r;
  bool isRecord = false;
  size_t kept = 0;
  std::string raw, readWhy;
  while (file.next(&raw, &readWhy)) {
    kept += raw.size() + 1;
    if (!again && kept > memoryLimit) {
      *why = "it is longer than " + std::to_string(memoryLimit >> 20) + " MiB";
      return false;
    }
    *unreadable = false;
    if (!lines.take(std::move(raw), out, &r, &isRecord, why)) {
      // A last line without its end is what a write cut off leaves (a full disk, a kill).
      if (file.lastLineCut()) *why = "the replay is cut short (its last line is not whole)";
      return false;
    }
    if (!isRecord) continue;
    out.digests += r.kind == 'h';
    if (!again) out.records.push_back(std::move(r));
  }
  if (!readWhy.empty()) {
    // A line too long to be one of ours is a bad replay; a failing read, an unreadable file.
    *unreadable = readWhy.rfind("reading failed", 0) == 0;
    *why = readWhy;
    return false;
  }
  *unreadable = false;
  if (!lines.finish(why)) return false;
  if (again) out.path = path;
  return true;
}

// ---- recording --------------------------------------------------------------------------

ReplayRecorder::~ReplayRecorder() {
  if (f_) std::fclose(f_);
  if (ownsClock_) game::buttonshowvideo::utcNow = &game::buttonshowvideo::systemUtcNow;
  if (offered_) game::ReplaySaveControl::sessionReplay = nullptr;
}

void ReplayRecorder::offerToGame(const Harness& h) {
  offered_ = true;
  game::ReplaySaveControl::sessionReplay = [this, &h](std::string* text, std::string* why) {
    return sessionSoFar(h, text, why);
  };
}

void ReplayRecorder::line(const std::string& text) {
  if (!f_) return;
  if (std::fputs(text.c_str(), f_) < 0 || std::fputc('\n', f_) == EOF) {
    if (failure_.empty())
      failure_ = "cannot write the replay " + path_ + ": " + std::strerror(errno);
    std::fclose(f_);
    f_ = nullptr;
  }
}

void ReplayRecorder::record(long frame, const std::string& rest) {
  // Frames never go back in a replay; whatever the engine does between frames counts in the
  // latest one.
  frame = std::max(frame, lastFrame_);
  const bool newFrame = frame > lastFrame_;
  lastFrame_ = frame;
  const std::string text = std::to_string(frame) + " " + rest;
  line(text);
  if (overflow_) return;
  if (kept_ + text.size() + 1 > kKeptBytes) {
    overflow_ = true;
    chunks_.clear();
    chunks_.shrink_to_fit();
    marks_.clear();
    return;
  }
  if (marks_.empty() || newFrame) {
    marks_.push_back({frame, kept_});
    if (marks_.size() > 64) marks_.pop_front();
  }
  constexpr size_t kChunk = 64u << 10;
  if (chunks_.empty() || chunks_.back().size() + text.size() + 1 > kChunk) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, text.size() + 1));
  }
  chunks_.back().append(text).push_back('\n');
  kept_ += text.size() + 1;
}

void ReplayRecorder::begin(const ReplayHeader& h) {
  header_.clear();
  auto put = [this](const std::string& text) {
    header_ += text;
    header_ += '\n';
  };
  put("herorun-replay " + std::to_string(kReplayFormat));
  put("version " + h.version);
  for (const HeaderField& f : kHeaderFields) put(std::string(f.key) + " " + f.write(h));
  for (const auto& s : h.settings)
    put("setting " + escape(s.key, true) + " " + s.type + " " + escape(s.value, true));
  put("start");
  clockLast_ = h.clock;
}

bool ReplayRecorder::open(const std::string& path, const ReplayHeader& h, std::string* why) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  begin(h);
  if (std::fputs(header_.c_str(), f_) < 0 || std::fflush(f_) != 0) {
    const int err = errno;
    failure_ = "cannot write the replay " + path_ + ": " + std::strerror(err);
    if (why) *why = std::strerror(err);
    std::fclose(f_);
    f_ = nullptr;
    return false;
  }
  return true;
}

void ReplayRecorder::attach(Harness& h) {
  eng::Engine& e = h.engine();
  e.input.onFeed = [this, &e](const Ev& ev) {
    const long f = e.time.frameCount + 1;
    const std::string at = floatText(ev.pos.x) + " " + floatText(ev.pos.y);
    const std::string id = std::to_string(ev.id);
    switch (ev.kind) {
      case Ev::KeyDown:
      case Ev::KeyUp:
        record(f,
               std::string("k ") + (ev.kind == Ev::KeyDown ? "d " : "u ") + eng::keyName(ev.key));
        break;
      case Ev::FDown:
        record(f, "f d " + id + " " + at);
        break;
      case Ev::FMove:
        record(f, "f m " + id + " " + at);
        break;
      case Ev::FUp:
        record(f, "f u " + id + " " + at);
        break;
      case Ev::FTap:
        record(f, "f t " + id + " " + at);
        break;
      case Ev::FCancel:
        record(f, "f c " + id);
        break;
    }
  };
  h.onCommand = [this](long frame, const std::string& cmd) {
    record(frame, "s " + escape(cmd, false));
  };
  h.onScriptError = [this, &e](const std::string& err) {
    record(e.time.frameCount + 1, "e " + escape(err, false));
  };
  e.onOutsideAdTap = [this, &e](eng::Vec2 p) {
    record(e.time.frameCount + 1, "a " + floatText(p.x) + " " + floatText(p.y));
  };
  e.onOutsideQuit = [this, &e] { record(e.time.frameCount + 1, "x"); };
  h.onDigest = [this](long frame, uint64_t d) {
    record(frame, "h " + digestText(d));
    // Now and then the file is brought up to date, so a game that is killed leaves most of it.
    if (f_) std::fflush(f_);
  };
  // The video cooldown reads the wall clock: each change of its reading is kept, with the
  // number of the reading it came at, so a replay reads the same seconds at the same moments.
  ownsClock_ = true;
  game::buttonshowvideo::utcNow = [this, &e] {
    const int64_t v = game::buttonshowvideo::systemUtcNow();
    const long long n = clockReads_++;
    if (v != clockLast_) {
      clockLast_ = v;
      record(e.time.frameCount, "c " + std::to_string(v) + " " + std::to_string(n));
    }
    return v;
  };
}

void ReplayRecorder::finish(long frames, const std::string& exit) {
  line("end " + std::to_string(frames) + " " + (exit.empty() ? "frames" : exit));
  if (f_ && std::fclose(f_) != 0 && failure_.empty())
    failure_ = "cannot write the replay " + path_ + ": " + std::strerror(errno);
  f_ = nullptr;
}

bool ReplayRecorder::textUpTo(long lastFrame, long frames, std::string* out,
                              std::string* why) const {
  if (overflow_) {
    if (why)
      *why = "this session is longer than a kept replay can be (" +
             std::to_string(kKeptBytes >> 20) + " MiB)";
    return false;
  }
  if (header_.empty()) {
    if (why) *why = "no replay is kept in this session";
    return false;
  }
  size_t cut = kept_;
  for (const Mark& m : marks_)
    if (m.frame > lastFrame) {
      cut = m.offset;
      break;
    }
  out->clear();
  out->reserve(header_.size() + cut + 32);
  *out += header_;
  size_t left = cut;
  for (const std::string& c : chunks_) {
    if (left == 0) break;
    const size_t n = std::min(left, c.size());
    out->append(c, 0, n);
    left -= n;
  }
  *out += "end " + std::to_string(std::max(frames, lastFrame)) + " frames\n";
  return true;
}

bool ReplayRecorder::sessionSoFar(const Harness& h, std::string* out, std::string* why) const {
  auto& e = const_cast<Harness&>(h).engine();
  return textUpTo(e.time.frameCount - 1, h.framesRun(), out, why);
}

// ---- playing back -----------------------------------------------------------------------

ReplayPlayer::Cursor::Cursor(const Replay& r, const char* kinds) : r_(r), kinds_(kinds) {
  if (!r_.path.empty() && !file_.open(r_.path, nullptr)) done_ = true;
}

const ReplayRecord* ReplayPlayer::Cursor::peek() {
  while (!have_ && !done_) {
    if (r_.path.empty()) {
      if (next_ >= r_.records.size()) {
        done_ = true;
        break;
      }
      rec_ = r_.records[next_++];
    } else {
      // The file was read through once already; should it have changed since, it ends here.
      std::string raw;
      bool isRecord = false;
      if (!file_.next(&raw, nullptr)) {
        done_ = true;
        break;
      }
      // The file was checked through already: a record of a kind this cursor does not use
      // ("FRAME KIND ...") is passed over unread.
      if (lines_.started()) {
        const size_t sp = raw.find(' ');
        if (sp != std::string::npos && sp + 2 <= raw.size() &&
            (sp + 2 == raw.size() || raw[sp + 2] == ' ')) {
          const char k = raw[sp + 1];
          if (kinds_.find(k == 'k' || k == 'f' ? 'i' : k) == std::string::npos) continue;
        }
      }
      if (!lines_.take(std::move(raw), scratch_, &rec_, &isRecord, nullptr)) {
        done_ = true;
        break;
      }
      if (!isRecord) continue;
    }
    have_ = kinds_.find(rec_.kind) != std::string::npos;
  }
  return have_ ? &rec_ : nullptr;
}

ReplayPlayer::ReplayPlayer(Replay r)
    : replay_(std::move(r)),
      input_(std::make_unique<Cursor>(replay_, "iseax")),
      clock_(std::make_unique<Cursor>(replay_, "c")),
      digests_(std::make_unique<Cursor>(replay_, "h")),
      recorded_(replay_.digests) {}

ReplayPlayer::~ReplayPlayer() {
  if (ownsClock_) game::buttonshowvideo::utcNow = &game::buttonshowvideo::systemUtcNow;
}

void ReplayPlayer::attach(Harness& h) {
  clockNow_ = replay_.header.clock;
  ownsClock_ = true;
  game::buttonshowvideo::utcNow = [this] {
    const long long n = clockReads_++;
    for (const ReplayRecord* c; (c = clock_->peek()) && c->read <= n; clock_->pop())
      clockNow_ = static_cast<int64_t>(c->digest);
    return clockNow_;
  };
  h.engine().input.setLocked(true);
  h.replayFeed = [this](Harness& hh, long frame) {
    auto& in = hh.engine().input;
    for (const ReplayRecord* r; (r = input_->peek()) && r->frame <= frame;) {
      const ReplayRecord rec = *r;
      input_->pop();
      if (rec.kind == 'i')
        in.feed(rec.input);
      else if (rec.kind == 's')
        hh.replayCommand(rec.text);
      else if (rec.kind == 'e')
        hh.replayScriptError(rec.text);
      else if (rec.kind == 'a')
        hh.engine().ads().tap(rec.input.pos);
      else if (rec.kind == 'x')
        hh.engine().quit();
    }
  };
  h.onDigest = [this](long frame, uint64_t d) {
    const ReplayRecord* r;
    for (; (r = digests_->peek()) && r->frame < frame; digests_->pop())
      if (firstMissed_ < 0) firstMissed_ = r->frame;
    if (!r || r->frame != frame) return;
    ++checked_;
    if (r->digest != d && firstDifference_ < 0) firstDifference_ = frame;
    digests_->pop();
  };
}

void ReplayPlayer::report(nlohmann::json& j) const {
  long first = firstDifference_;
  // A recorded digest that never came (the replay ended early) is a difference too.
  if (first < 0) first = firstMissed_;
  if (first < 0)
    if (const ReplayRecord* r = digests_->peek(); r && r->frame <= replay_.frames) first = r->frame;
  j["replay"] = {{"version", replay_.header.version},
                 {"frames", replay_.frames},
                 {"digestsRecorded", recorded_},
                 {"digestsChecked", checked_},
                 {"firstDifference", first < 0 ? nlohmann::json() : nlohmann::json(first)},
                 {"reproduced", first < 0}};
}

double autoCloseFor(const Options& opt) {
  double autoClose = opt.adAutoClose;
  if (std::isnan(autoClose)) autoClose = opt.engine.headless && !opt.autoplay ? 2.0 : -1.0;
  return autoClose;
}

ReplayHeader sessionHeader(const Options& opt, Harness* harness) {
  ReplayHeader h;
  h.version = buildVersion();
  for (const HeaderField& f : kHeaderFields) f.fromOptions(opt, h);
  if (!harness) return h;
  for (const auto& [k, v] : harness->engine().settings().all()) {
    switch (v.type) {
      case eng::SettingsStore::Type::Int:
        h.settings.push_back({k, "int", std::to_string(v.i)});
        break;
      case eng::SettingsStore::Type::Float:
        h.settings.push_back({k, "float", floatText(v.f)});
        break;
      case eng::SettingsStore::Type::Text:
        h.settings.push_back({k, "text", v.s});
        break;
    }
  }
  return h;
}

std::string replayOption(const ReplayHeader& h, const std::string& name) {
  const HeaderField* f = headerField(name);
  return f && f->given ? f->given(h) : "";
}

std::vector<std::string> playOptionNames() {
  std::vector<std::string> names;
  for (const HeaderField& f : kHeaderFields)
    if (f.given) names.emplace_back(f.key);
  return names;
}

void applyHeader(const ReplayHeader& h, Options& opt) {
  for (const HeaderField& f : kHeaderFields) f.toOptions(h, opt);
  opt.engine.dataDir.clear();  // settings in memory: the player's own saves are not touched
}

std::string replayRefusal(const Replay& r, const std::map<std::string, std::string>& given) {
  if (r.header.version != buildVersion())
    return "it was recorded by Hero Run " + escape(r.header.version, true) + ", this is " +
           buildVersion();
  for (const auto& [name, value] : given) {
    const std::string recorded = replayOption(r.header, name);
    if (recorded != value)
      return "it was recorded with --" + name + " " + recorded + ", not " + escape(value, true);
  }
  return "";
}

}  // namespace app
