/*
 * Reads replay text into a checked Replay and carries a session's options to and from its header.
 * ReplayLines is a small state machine: the format line, header lines up to "start", records, then
 * "end". parseReplay feeds it from a string and readReplay from a ReplayFile, so both judge a line
 * by the same rules, and each calls finish after the last line to catch a missing end. The header
 * functions walk the table from headerFields() instead of naming options themselves.
 */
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

#include "app/cli.h"
#include "app/harness.h"
#include "app/replay_internal.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"

#ifndef HERORUN_VERSION
#define HERORUN_VERSION "dev"
#endif

namespace app {

const char* buildVersion() {
  return HERORUN_VERSION;
}

using namespace replay_detail;

namespace {
using Ev = eng::Input::Event;
}  // namespace

// A refused line leaves *rec as it was, since the record is built aside and moved out at the very
// end; `out` may already be partly filled. Empty lines are counted but accepted anywhere, even
// after the end line.
bool ReplayLines::take(std::string raw, Replay& out, ReplayRecord* rec, bool* isRecord,
                       std::string* why) {
  *isRecord = false;
  auto bad = [&](const std::string& what) {
    if (why) *why = "line " + std::to_string(number_) + ": " + what;
    return false;
  };
  ++number_;
  // Lines are cut at '\n' alone, so text with CRLF ends still carries the '\r' here.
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
      // A known key with the wrong number of words doesn't get here: it falls through to the last
      // branch and is reported as an unknown header line.
      if (!field->read(w, h))
        return bad(std::string("bad ") + k + (field->words > 1 ? " line" : ""));
    } else if (k == "setting" && n == 4) {
      ReplaySettings s;
      if (!unescape(w[1], s.key) || !unescape(w[3], s.value)) return bad("bad escape");
      s.type = w[2];
      // These two only receive the trial parse; the setting keeps its value as text.
      int i;
      float f;
      // True means bad: an int or float must parse whole, and of the other types only "text"
      // passes.
      if (s.type == "int"     ? !whole(s.value, i, INT32_MIN, INT32_MAX)
          : s.type == "float" ? !real(s.value, f, std::numeric_limits<float>::max())
                              : s.type != "text")
        return bad("bad setting \"" + escape(s.key, true) + "\"");
      if (h.settings.size() >= 10000) return bad("too many settings");
      h.settings.push_back(std::move(s));
    } else if (k == "start" && n == 1) {
      // Only the version is required. A header field left out keeps its default from ReplayHeader,
      // such as 60 for fps.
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
    // An end at the last event's own frame is fine; "end 99 quit" after a record of frame 100 is
    // not.
    if (out.frames < lastFrame_) return bad("the end comes before the last event");
    out.exit = w[2];
    ended_ = true;
    return true;
  }
  // A new record starts with kind 'i', which is why the key and finger branches below set only
  // r.input.
  ReplayRecord r;
  if (w.size() < 2 || !whole(w[0], r.frame, 0L, kMaxFrames)) return bad("expected a frame number");
  // Equal frames pass, as one frame may hold several events.
  if (r.frame < lastFrame_) return bad("frames go back");
  lastFrame_ = r.frame;
  const std::string& kind = w[1];
  if (kind == "k") {
    if (w.size() != 4 || (w[2] != "d" && w[2] != "u")) return bad("bad key event");
    r.input.key = eng::keyFromName(w[3]);
    if (r.input.key == eng::KeyCode::Unknown) return bad("unknown key");
    r.input.kind = w[2] == "d" ? Ev::KeyDown : Ev::KeyUp;
  } else if (kind == "f") {
    // A cancel has four words and no position; the other finger events have six.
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
    // `at` is the kind letter, and the text starts two further on: in "12 s quit" it is 3 and the
    // text begins at 5. Taking it from the raw line, not from the split words, keeps its blanks as
    // written.
    if (at == std::string::npos || at + 2 > raw.size()) return bad("empty record");
    if (!unescape(raw.substr(at + 2), r.text)) return bad("bad escape");
    r.kind = kind[0];
    if (kind == "s") {
      std::string whyNot;
      const auto cw = split(r.text);
      if (cw.empty() || !checkCommand(r.text, &whyNot)) return bad("bad command");
      const std::string& v = cw[0];
      // A command the recorder writes must be listed here, or the whole replay is refused when
      // read back.
      if (v != "set" && v != "scene" && v != "call" && v != "run" && v != "dump" && v != "quit" &&
          v != "screen")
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
    // The clock's seconds share the digest field; they are never negative here, so the cast loses
    // nothing and ReplayPlayer casts them back.
    int64_t v = 0;
    if (w.size() != 4 || !whole<int64_t>(w[2], v, 0, 1LL << 40) ||
        !whole<long long>(w[3], r.read, 0, 1LL << 50))
      return bad("bad clock reading");
    r.digest = static_cast<uint64_t>(v);
    r.kind = 'c';
  } else if (kind == "h") {
    if (w.size() != 3 || w[2].size() != 16) return bad("bad digest");
    // The pointer check makes all 16 characters count as hex digits, and 16 of them always fit in
    // 64 bits.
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

// The end line is accepted only after "start", which itself needs a version, so ended_ alone
// proves that the header was complete.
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
  // getline reaches eof while still giving a line only if that line has no '\n', which is how the
  // failure below tells a cut last line from a bad one.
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

// A caller that must tell the end of the file from a failure has to pass an empty *why and look at
// it afterwards.
bool ReplayFile::next(std::string* line, std::string* why) {
  line->clear();
  if (!f_) return false;
  // Each pass refills the buffer if it is used up, then moves the part up to the next '\n', so a
  // line may be gathered over several reads.
  for (;;) {
    if (at_ == end_) {
      end_ = std::fread(buf_.data(), 1, buf_.size(), f_);
      at_ = 0;
      if (end_ == 0) {
        if (std::ferror(f_)) {
          if (why) *why = std::string("reading failed: ") + std::strerror(errno);
          return false;
        }
        // Nothing gathered means that the file ended right after a '\n', or was empty.
        if (line->empty()) return false;
        ++lines_;
        cut_ = true;
        return true;  // a last line without its end
      }
    }
    const char* from = buf_.data() + at_;
    const void* nl = std::memchr(from, '\n', end_ - at_);
    const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : end_ - at_;
    // Tested before appending, so the line never grows past the limit.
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
  // *unreadable stays true until a first line has been read, so a folder or a failed open counts
  // as unreadable. Unlike in parseReplay, `why` must not be null.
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
  // readWhy is kept apart from *why so that, after the loop, an empty one means the file simply
  // ended.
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
    // Counted as they pass, because the records of a plain file are not kept.
    out.digests += r.kind == 'h';
    if (!again) out.records.push_back(std::move(r));
  }
  // The prefix looked for below is the one ReplayFile::next writes; the two must change together.
  if (!readWhy.empty()) {
    // A line too long to be one of ours is a bad replay; a failing read, an unreadable file.
    *unreadable = readWhy.rfind("reading failed", 0) == 0;
    *why = readWhy;
    return false;
  }
  *unreadable = false;
  if (!lines.finish(why)) return false;
  // Set only once the whole file has passed: a path makes ReplayPlayer read the file instead of
  // `records`.
  if (again) out.path = path;
  return true;
}

double autoCloseFor(const Options& opt) {
  double autoClose = opt.adAutoClose;
  // NaN stands for "not set". Then a headless session without autoplay closes ads after 2 seconds
  // and others never do; a number given is used as it is.
  if (std::isnan(autoClose)) autoClose = opt.engine.headless() && !opt.autoplay ? 2.0 : -1.0;
  return autoClose;
}

ReplayHeader sessionHeader(const Options& opt, Harness* harness) {
  ReplayHeader h;
  h.version = buildVersion();
  for (const HeaderField& f : headerFields()) f.fromOptions(opt, h);
  if (!harness) return h;
  for (const auto& [k, v] : harness->engine().settings().all()) {
    switch (v.type) {
      case eng::SettingsStore::Type::Int:
        h.settings.push_back({k, "int", std::to_string(v.i)});
        break;
      case eng::SettingsStore::Type::Float:
        // floatText gives text that reads back as the same float, so playback starts from the
        // exact value.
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
  // An unknown name and a field that is no option of play both give an empty text.
  return f && f->given ? f->given(h) : "";
}

std::vector<std::string> playOptionNames() {
  std::vector<std::string> names;
  for (const HeaderField& f : headerFields())
    if (f.given) names.emplace_back(f.key);
  return names;
}

void applyHeader(const ReplayHeader& h, Options& opt) {
  for (const HeaderField& f : headerFields()) f.toOptions(h, opt);
  opt.engine.dataDir.clear();  // settings in memory: the player's own saves are not touched
}

std::string replayRefusal(const Replay& r, const std::map<std::string, std::string>& given) {
  if (r.header.version != buildVersion())
    return "it was recorded by Hero Run " + escape(r.header.version, true) + ", this is " +
           buildVersion();
  // Only options given explicitly can clash, and they are compared as text, so they must be in the
  // header's own form. A recorded size of 1280x720 against a given 800x600 yields "it was recorded
  // with --size 1280x720, not 800x600".
  for (const auto& [name, value] : given) {
    const std::string recorded = replayOption(r.header, name);
    if (recorded != value)
      return "it was recorded with --" + name + " " + recorded + ", not " + escape(value, true);
  }
  return "";
}

}  // namespace app
