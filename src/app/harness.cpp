/*
 * Runs the game one frame at a time and steers it with text commands, then tells what happened as
 * JSON. Commands are checked by checkCommand(), queued with their frame and, in step(), executed
 * just before that frame; taps, presses and drags live on in presses_ across frames. After the
 * frame, step() looks for the hero's death, takes the periodic digest and calls its hooks. An exit
 * reason, once set in exit_, stops all further frames. A command that fails does not end the run:
 * its error is kept in scriptErrors_ and comes out in report().
 */
#include "app/harness.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "core/run_state_json.h"
#include "engine/objects/camera.h"
#include "engine/objects/number_text.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "engine/services/android_bridge.h"
#include "engine/services/vibration.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "scenes/game_scenes.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace app {

namespace {
nlohmann::json settingsJson(const eng::SettingsStore& s);
}

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The whole word must be a number: "12x" stops early and "+5" is not accepted. A value too large
// for a long fails as well, which matters where a long has 4 bytes.
bool toLong(const std::string& s, long& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// errno is cleared first because strtof only ever sets it; it then shows a value out of range, as
// in "1e50". The finite test refuses "inf" and "nan", which strtof reads as numbers.
bool toFloat(const std::string& s, float& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtof(s.c_str(), &end);
  return end == s.c_str() + s.size() && errno == 0 && std::isfinite(v);
}

// Arguments a verb takes: exact count, or at least that many for text values.
struct Verb {
  const char* name;
  int args;
  bool atLeast;
};
constexpr Verb kVerbs[] = {{"set", 3, true},      {"scene", 1, false},      {"key", 2, false},
                           {"touch", 4, false},   {"tap", 1, false},        {"press", 1, false},
                           {"release", 1, false}, {"drag", 4, false},       {"call", 2, false},
                           {"dump", 0, false},    {"screenshot", 1, false}, {"quit", 0, false},
                           {"run", 3, false},     {"screen", 7, false}};

}  // namespace

// Checks the form of a command without a game: the verb, its argument count, and the types and
// ranges that can be judged from the text. Whether a scene, control or object of that name exists
// is found out only in execute(), which relies on this check: it indexes and converts the words
// without testing them again.
bool checkCommand(const std::string& command, std::string* error) {
  auto w = words(command);
  auto bad = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (w.empty()) return bad("empty command");
  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs)
    if (w[0] == v.name) verb = &v;
  if (!verb) return bad("unknown command \"" + w[0] + "\"");
  const int n = static_cast<int>(w.size()) - 1;
  if (verb->atLeast ? n < verb->args : n != verb->args)
    return bad(std::string("\"") + verb->name + "\" takes " + std::to_string(verb->args) +
               (verb->atLeast ? " or more" : "") + " arguments, got " + std::to_string(n));
  const std::string& v = w[0];
  if (v == "set") {
    if (w[2] != "int" && w[2] != "float" && w[2] != "text")
      return bad("set: type must be int, float or text, not \"" + w[2] + "\"");
    long l;
    float f;
    // The verb accepts extra words for the sake of text values, so a number must ask for exactly
    // one value word itself.
    if (w[2] == "int" && (n != 3 || !toLong(w[3], l) || l < INT32_MIN || l > INT32_MAX))
      return bad("set: \"" + w[3] + "\" is not a 32-bit integer");
    if (w[2] == "float" && (n != 3 || !toFloat(w[3], f)))
      return bad("set: \"" + w[3] + "\" is not a number");
  } else if (v == "key") {
    if (w[1] != "down" && w[1] != "up")
      return bad("key: expected down or up, not \"" + w[1] + "\"");
    if (eng::keyFromName(w[2]) == eng::KeyCode::Unknown)
      return bad("key: unknown key \"" + w[2] + "\"");
  } else if (v == "touch") {
    if (w[1] != "down" && w[1] != "move" && w[1] != "up")
      return bad("touch: expected down, move or up, not \"" + w[1] + "\"");
    long id;
    float x, y;
    if (!toLong(w[2], id) || id < 0 || id > 9) return bad("touch: finger id must be 0..9");
    if (!toFloat(w[3], x) || !toFloat(w[4], y)) return bad("touch: X and Y must be numbers");
  } else if (v == "run") {
    const char* type = game::runFieldType(w[1]);
    if (!type) return bad("run: no run-state field \"" + w[1] + "\"");
    if (w[2] != type) return bad("run: " + w[1] + " is " + type + ", not \"" + w[2] + "\"");
    long l;
    float f;
    if (w[2] == "int" && (!toLong(w[3], l) || l < INT32_MIN || l > INT32_MAX))
      return bad("run: \"" + w[3] + "\" is not a 32-bit integer");
    if (w[2] == "float" && !toFloat(w[3], f)) return bad("run: \"" + w[3] + "\" is not a number");
    if (w[2] == "bool" && w[3] != "true" && w[3] != "false")
      return bad("run: \"" + w[3] + "\" is not true or false");
  } else if (v == "screen") {
    long w1, h1;
    if (!toLong(w[1], w1) || !toLong(w[2], h1) || w1 < 160 || w1 > 7680 || h1 < 90 || h1 > 4320)
      return bad("screen: W and H must be whole pixels between 160x90 and 7680x4320");
    for (int i = 3; i <= 7; ++i) {
      float f;
      if (!toFloat(w[i], f) || !(f >= 0) || f > (i < 7 ? 4320 : 100))
        return bad("screen: insets and the touch pixel must be numbers from 0");
    }
  } else if (v == "drag") {
    float dx, dy;
    long frames;
    if (!toFloat(w[2], dx) || !toFloat(w[3], dy)) return bad("drag: DX and DY must be numbers");
    // At least 1, since execute() divides the distance by this number.
    if (!toLong(w[4], frames) || frames < 1 || frames > 100000)
      return bad("drag: N must be a whole number of frames from 1");
  }
  return true;
}

// Stops at the first bad line and names its number, counted from 1 with blank and comment lines
// included. The lines before it are already in out by then. For example "120 tap Skill1Button #
// go" becomes frame 120 with "tap Skill1Button".
bool parseScript(const std::string& text, std::vector<ScriptLine>& out, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // A '#' starts a comment wherever it stands, so a text value cannot hold one.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    auto w = words(raw);
    if (w.empty()) continue;
    long frame;
    if (!toLong(w[0], frame) || frame < 0) {
      if (error)
        *error = "script line " + std::to_string(number) + ": expected a frame number, got \"" +
                 w[0] + "\"";
      return false;
    }
    std::string rest;
    for (size_t i = 1; i < w.size(); ++i) rest += (i > 1 ? " " : "") + w[i];
    std::string why;
    if (!checkCommand(rest, &why)) {
      if (error) *error = "script line " + std::to_string(number) + ": " + why;
      return false;
    }
    out.push_back({frame, rest, number});
  }
  return true;
}

// ---- Harness ----------------------------------------------------------------------------

Harness::Harness(eng::EngineConfig cfg) {
  engine_ = std::make_unique<eng::Engine>(std::move(cfg));
  game::registerGame(*engine_);
  lastDie_ = game::world(*engine_).run.die;
  runStateHook = [this] { return game::runStateJson(game::world(*engine_)); };
  // Screenshots wait for the end of a render, when there is a drawn picture to save. A failed one
  // is reported under the command line that asked for it.
  engine_->afterRender = [this] {
    for (auto& [path, line] : pendingShots_) {
      std::string why;
      if (!engine_->rendering().screenshot(path, &why))
        fail(line, why.empty() ? "screenshot failed" : why);
    }
    pendingShots_.clear();
  };
}

Harness::~Harness() = default;

eng::EngineConfig Harness::testConfig() {
  eng::EngineConfig c;
  c.render = true;  // pixels are drawn only when a screenshot asks for them
  c.audio = false;
  c.seed = 1;
  return c;
}

// Loads at once, while the scene command goes through loadScene() ahead of a frame. An unknown
// name becomes a script error and leaves the current scene.
void Harness::load(const std::string& scene) {
  if (!engine_->hasScene(scene)) {
    fail("scene " + scene, "no scene named \"" + scene + "\"");
    return;
  }
  engine_->loadSceneNow(scene);
}

bool Harness::command(const std::string& line) {
  return commandAt(engine_->time.frameCount + 1, line);
}

bool Harness::commandAt(long frame, const std::string& line) {
  std::string why;
  if (!checkCommand(line, &why)) {
    fail(line, why);
    return false;
  }
  // seq_ grows with each entry and keeps the commands of one frame in the order they were given.
  queue_.push_back({frame, seq_++, line});
  return true;
}

// Takes lines as parseScript() made them and does not check them again.
void Harness::addScript(const std::vector<ScriptLine>& lines) {
  for (const auto& l : lines) queue_.push_back({l.frame, seq_++, l.command});
}

namespace {
// Verbs whose effect does not go through the input state: a recording keeps the command itself.
bool replayedVerb(const std::string& v) {
  return v == "set" || v == "scene" || v == "call" || v == "run" || v == "dump" || v == "quit" ||
         v == "screen";
}
}  // namespace

void Harness::fail(const std::string& line, const std::string& why) {
  const long frame = std::max<long>(0, engine_->time.frameCount + 1);
  scriptErrors_.push_back(std::to_string(frame) + " " + line + ": " + why);
  const auto w = words(line);
  // A replayed verb that fails in execute() has already been handed to onCommand, and replaying it
  // raises the error again. The hook therefore gets only the other errors, and none during a
  // replay.
  if (onScriptError && !replaying_ && (w.empty() || !replayedVerb(w[0])))
    onScriptError(scriptErrors_.back());
}

void Harness::replayCommand(const std::string& line) {
  std::string why;
  if (!checkCommand(line, &why)) return;  // a replay file is checked when read; never trust it
  // While this is set, execute() and fail() leave onCommand and onScriptError alone, so a replay
  // is not recorded as new input.
  replaying_ = true;
  execute(line);
  replaying_ = false;
}

// Tries the ad's own controls, then a UI element's centre, then an object's place as the main
// camera shows it. Nothing is returned when the name is not found or there is no camera to place
// it.
std::optional<eng::Vec2> Harness::controlCenter(const std::string& name) const {
  if (name == kAdCloseControl || name == kAdActionControl) {
    // Drawn by the ad, not by the scene: it is there only once its countdown is over.
    const auto r =
        name == kAdCloseControl ? engine_->ads().closeControl() : engine_->ads().actionControl();
    if (!r) return std::nullopt;
    const float k = engine_->config().adScale();
    // The ad's rectangle is scaled after its centre is found: with a scale of 2, x 10 and width 20
    // give (10 + 10) * 2 = 40.
    return eng::Vec2{(r->x + r->w / 2) * k, (r->y + r->h / 2) * k};
  }
  eng::GameObject* obj = engine_->scene().find(name);
  if (!obj) return std::nullopt;
  if (auto* ui = obj->getComponent<eng::UIElement>()) return ui->screenCenter();
  if (eng::Camera* cam = eng::Camera::main(*engine_)) {
    eng::Vec3 p = cam->worldToScreenPoint(obj->position());
    return eng::Vec2{p.x, p.y};
  }
  return std::nullopt;
}

// A finger counts as taken when the input has it down or an entry of presses_ still names it; the
// second test covers a tap already lifted. -1 means all ten are taken.
int Harness::freeFinger() const {
  for (int id = 0; id < 10; ++id) {
    if (engine_->input.fingerIsDown(id)) continue;
    bool used = std::any_of(presses_.begin(), presses_.end(),
                            [&](const Press& p) { return p.finger == id; });
    if (!used) return id;
  }
  return -1;
}

// Order matters here: the replay feed, then held presses, then the per-frame hook, then the queued
// commands. Taps that run out free their fingers before new commands ask for one, and a drag begun
// by a command now makes its first move only in the next frame.
void Harness::beforeFrame() {
  const long frame = engine_->time.frameCount + 1;
  auto& in = engine_->input;
  if (replayFeed) replayFeed(*this, frame);
  // Presses carried over from earlier frames: taps lift, drags move on.
  for (auto it = presses_.begin(); it != presses_.end();) {
    if (it->tapFrames > 0) {
      // A tap starts at 2: the next frame makes it 1 and the one after erases it, so its finger
      // can be handed out again two frames after the tap.
      if (--it->tapFrames == 0)
        it = presses_.erase(it);
      else
        ++it;
      continue;
    }
    if (it->movesLeft > 0) {
      // With "drag NAME 100 0 4" the step is 25, so the finger moves by 25 in each of the next
      // four frames. Afterwards the entry stays and the finger is held until a release.
      it->pos = it->pos + it->step;
      in.fingerMove(it->finger, it->pos);
      --it->movesLeft;
    }
    ++it;
  }
  if (perFrame) perFrame(*this);
  // Late commands, for frames already past, run now too. All of them leave the queue before the
  // first one runs, so a command queued meanwhile waits for the next call.
  std::vector<Queued> due;
  for (const auto& q : queue_)
    if (q.frame <= frame) due.push_back(q);
  if (due.empty()) return;
  std::erase_if(queue_, [&](const Queued& q) { return q.frame <= frame; });
  std::stable_sort(due.begin(), due.end(), [](const Queued& a, const Queued& b) {
    return a.frame < b.frame || (a.frame == b.frame && a.seq < b.seq);
  });
  for (const auto& q : due) {
    // A quit drops the rest of the commands due, which are already out of the queue.
    if (!exit_.empty()) break;
    execute(q.line);
  }
}

// Carries out a line that has passed checkCommand(). What only the running game can tell, such as
// a missing control or a finger already down, ends in fail().
void Harness::execute(const std::string& line) {
  auto w = words(line);
  auto& in = engine_->input;
  const std::string& v = w[0];
  // Handed on before it acts, so a command that then fails is handed on as well.
  if (onCommand && !replaying_ && replayedVerb(v)) onCommand(engine_->time.frameCount + 1, line);
  // A command runs before the coming frame and counts in it, as a tap or a scene load does: what
  // it asks of the ads (a `call` that shows one) is numbered so in their trace.
  engine_->ads().beginFrame(static_cast<int>(engine_->time.frameCount + 1));
  if (v == "set") {
    std::string value;
    for (size_t i = 3; i < w.size(); ++i) value += (i > 3 ? " " : "") + w[i];
    auto& s = engine_->settings();
    if (w[2] == "int")
      s.setInt(w[1], static_cast<int>(std::stol(w[3])));
    else if (w[2] == "float")
      s.setFloat(w[1], std::strtof(w[3].c_str(), nullptr));
    else
      s.setString(w[1], value);
  } else if (v == "scene") {
    if (!engine_->hasScene(w[1])) return fail(line, "no scene named \"" + w[1] + "\"");
    engine_->loadScene(w[1]);
  } else if (v == "key") {
    in.keyEvent(eng::keyFromName(w[2]), w[1] == "down");
  } else if (v == "touch") {
    const int id = std::stoi(w[2]);
    const eng::Vec2 p{std::strtof(w[3].c_str(), nullptr), std::strtof(w[4].c_str(), nullptr)};
    if (w[1] == "down") {
      // Down needs a lifted finger, move and up a pressed one. These fingers are not entered in
      // presses_, so a release by name does not find them.
      if (in.fingerIsDown(id)) return fail(line, "finger " + w[2] + " is already down");
      in.fingerDown(id, p);
    } else if (!in.fingerIsDown(id)) {
      return fail(line, "finger " + w[2] + " is not down");
    } else if (w[1] == "move") {
      in.fingerMove(id, p);
    } else {
      in.fingerUp(id, p);
    }
  } else if (v == "tap" || v == "press" || v == "drag") {
    auto c = controlCenter(w[1]);
    if (!c) return fail(line, "no active control named \"" + w[1] + "\"");
    const int finger = freeFinger();
    if (finger < 0) return fail(line, "every finger is in use");
    Press p{w[1], finger, *c, {0, 0}};
    if (v == "tap") {
      // Pressed and lifted in this frame, so the click lands in the frame the script names; the
      // entry only keeps the finger from being handed out again before it has ended.
      p.tapFrames = 2;
      in.fingerTap(finger, p.pos);
      presses_.push_back(p);
      return;
    }
    if (v == "drag") {
      const long n = std::stol(w[4]);
      p.movesLeft = static_cast<int>(n);
      p.step = {std::strtof(w[2].c_str(), nullptr) / n, std::strtof(w[3].c_str(), nullptr) / n};
    }
    in.fingerDown(finger, p.pos);
    presses_.push_back(p);
  } else if (v == "release") {
    // The oldest matching press is lifted, at the point its drag has reached by now, which also
    // cuts an unfinished drag short. Tap entries are skipped, as their finger is up already.
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.control == w[1] && p.tapFrames == 0; });
    if (it == presses_.end()) return fail(line, "\"" + w[1] + "\" is not pressed");
    in.fingerUp(it->finger, it->pos);
    presses_.erase(it);
  } else if (v == "call") {
    eng::GameObject* obj = engine_->scene().find(w[1]);
    if (!obj) obj = engine_->scene().findAny(w[1]);
    if (!obj) return fail(line, "no object named \"" + w[1] + "\"");
    bool any = false;
    for (auto* c : obj->getComponents<eng::Component>())
      if (c->hasOperation(w[2])) any = true;
    if (!any) return fail(line, "\"" + w[1] + "\" has no operation \"" + w[2] + "\"");
    obj->sendMessage(w[2]);
  } else if (v == "run") {
    // A float goes in as the float nearest the text (57.8 as the game's own 57.8).
    const double value = w[2] == "bool"    ? (w[3] == "true" ? 1.0 : 0.0)
                         : w[2] == "float" ? std::strtof(w[3].c_str(), nullptr)
                                           : static_cast<double>(std::stol(w[3]));
    // One double carries all three types without loss: a bool as 1 or 0, and a 32-bit integer or a
    // float exactly.
    game::setRunField(*engine_, w[1], value);
  } else if (v == "dump") {
    // Kept as text, which report() parses again, so the snapshot shows the moment of the command
    // and not that of the report.
    snapshots_.push_back(snapshot().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if (v == "screen") {
    auto num = [&](int i) { return std::strtof(w[i].c_str(), nullptr); };
    engine_->setTouchPixel(num(7));
    engine_->setScreen(std::stoi(w[1]), std::stoi(w[2]), {num(3), num(4), num(5), num(6)});
  } else if (v == "screenshot") {
    engine_->rendering().requestFrame();
    pendingShots_.push_back({w[1], line});
  } else if (v == "quit") {
    exit_ = "quit";
  }
}

// Plays one frame with what surrounds it. Returns false when the run is over, also for the frame
// in which the application asked to quit, though that frame was played. A step of 0 or less leaves
// the length of the frame to the engine.
bool Harness::step(float unscaledDt) {
  if (!exit_.empty()) return false;
  // What runs around the frame (the autoplay player, commands) is this engine's game too.
  engine_->makeCurrent();
  // Commands of a frame run before it; a `quit` among them ends the run before the frame.
  beforeFrame();
  if (!exit_.empty()) return false;
  if (unscaledDt > 0)
    engine_->frame(unscaledDt);
  else
    engine_->frame();
  ++framesRun_;
  const long frame = engine_->time.frameCount;
  // A run ends with the hero's death; its digest proves how it ended.
  const bool die = game::world(*engine_).run.die;
  // Only the change from alive to dead counts, so a hero who stays dead for many frames gives one
  // entry.
  if (die && !lastDie_) {
    const uint64_t d = digest();
    runEnds_.push_back({{"frame", frame},
                        {"score", eng::reportNumber(game::world(*engine_).run.score)},
                        {"digest", digestText(d)}});
    // A run of the daily challenge names its day and seed, which the daily board checks.
    if (const game::DailyRun& daily = game::world(*engine_).daily; !daily.day.empty()) {
      runEnds_.back()["daily"] = daily.day;
      runEnds_.back()["seed"] = daily.seed;
    }
  }
  // Must be worked out before lastDie_ is brought up to date on the next line.
  const bool ended = die && !lastDie_;
  lastDie_ = die;
  // With 60 the digests fall on frames 60, 120 and so on; the test for a positive value also keeps
  // the remainder from dividing by 0.
  if (digestEvery > 0 && frame % digestEvery == 0) {
    const uint64_t d = digest();
    digests_.push_back({frame, d});
    if (onDigest) onDigest(frame, d);
  }
  // After the frame's own digest, so a replay cut at this frame has every digest it takes.
  if (ended && onRunEnd) onRunEnd(runEnds_.size() - 1, runEnds_.back());
  if (afterFrame) afterFrame();
  if (exit_.empty() && engine_->quitRequested()) exit_ = "application";
  return exit_.empty();
}

std::string digestText(uint64_t d) {
  // Room for sixteen hex digits and the closing zero. Padding gives each text the same length: 255
  // becomes 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(d));
  return buf;
}

// The result depends on the items and on their order, so adding, dropping or moving one changes
// the digests, and those in earlier reports and replays no longer match.
uint64_t Harness::digest() const {
  // FNV-1a over what makes the game what it is at this frame: its clocks, the run state, the
  // settings, every active object's name and place, and the random generator. Floats go in by
  // their bits, so a difference of one ulp shows.
  uint64_t h = 1469598103934665603ULL;
  auto bytes = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
  };
  // The closing zero goes in too, so "ab" followed by "c" differs from "a" followed by "bc".
  auto text = [&](const std::string& s) { bytes(s.data(), s.size() + 1); };
  auto& e = *engine_;
  // Fixed widths: a long is 4 bytes in the browser's build and 8 on the desktop.
  const int64_t frame = e.time.frameCount;
  bytes(&frame, sizeof frame);
  bytes(&e.time.time, sizeof e.time.time);
  bytes(&e.time.timeScale, sizeof e.time.timeScale);
  text(e.scene().name());
  const auto& json = nlohmann::json::error_handler_t::replace;
  text(runStateHook ? runStateHook().dump(-1, ' ', false, json) : "");
  nlohmann::json settings = settingsJson(e.settings());
  settings.erase(game::saved::ghost);  // it only changes what is drawn
  text(settings.dump(-1, ' ', false, json));
  for (const auto& o : e.scene().objects()) {
    // Tools set aside from the game (the replay's own buttons) are not part of what it plays.
    if (!o || o->isDestroyed() || !o->activeInHierarchy() || o->aside()) continue;
    const int id = o->id();
    bytes(&id, sizeof id);
    text(o->name);
    const eng::Vec3 p = o->position();
    bytes(&p, sizeof p);
  }
  const uint64_t r = e.random.fingerprint();
  bytes(&r, sizeof r);
  return h;
}

void Harness::runFrames(long n) {
  for (long i = 0; i < n && step(); ++i) {
  }
}

namespace {
// Length of the well-formed UTF-8 sequence at s[i] (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the byte there starts none.
size_t utf8Length(const std::string& s, size_t i) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end of
  // the text counts as malformed.
  auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = at(i);
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xbf) {
    return at(k) >= lo && at(k) <= hi;
  };
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) return cont(i + 1) ? 2 : 0;
  // A second byte below 0xa0 would encode a value that fits in two bytes, an overlong form.
  if (c == 0xe0) return cont(i + 1, 0xa0) && cont(i + 2) ? 3 : 0;
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return cont(i + 1) && cont(i + 2) ? 3 : 0;
  // A second byte above 0x9f would give a surrogate, U+D800 to U+DFFF.
  if (c == 0xed) return cont(i + 1, 0x80, 0x9f) && cont(i + 2) ? 3 : 0;
  if (c == 0xf0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  // The highest sequence let through is f4 8f bf bf, which is U+10FFFF.
  if (c == 0xf4) return cont(i + 1, 0x80, 0x8f) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  return 0;
}

// Scripts and damaged files can hand us any bytes, and JSON text is UTF-8: a byte that starts
// no character becomes U+FFFD, so the report can always be written.
bool makeUtf8(std::string& s) {
  // The first loop only measures: well-formed text returns false without being copied. The result
  // is true when s was changed.
  size_t i = 0;
  while (i < s.size()) {
    const size_t n = utf8Length(s, i);
    if (n == 0) break;
    i += n;
  }
  if (i == s.size()) return false;
  std::string out = s.substr(0, i);
  while (i < s.size()) {
    const size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // One byte is passed over at a time, so two bad bytes give two marks and the well-formed
      // text after them is kept.
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  s = std::move(out);
  return true;
}

// Repairs strings in place, down through arrays and objects. Keys cannot be edited in place, so
// the first pass only notes whether one needs repair, and then the object is rebuilt. Keys that
// become equal share one entry, which holds the value of the last of them.
void makeUtf8(nlohmann::json& j) {
  if (j.is_string()) {
    makeUtf8(*j.get_ptr<std::string*>());
  } else if (j.is_array()) {
    for (auto& e : j) makeUtf8(e);
  } else if (j.is_object()) {
    bool renamed = false;
    for (auto& [k, v] : j.items()) {
      makeUtf8(v);
      std::string key = k;
      renamed |= makeUtf8(key);
    }
    if (!renamed) return;
    nlohmann::json fixed = nlohmann::json::object();
    for (auto& [k, v] : j.items()) {
      std::string key = k;
      makeUtf8(key);
      fixed[key] = std::move(v);
    }
    j = std::move(fixed);
  }
}

// Each value is wrapped with its type, as in {"key": {"int": 7}}, so the integer 7 and the float 7
// differ in reports and in the digest.
nlohmann::json settingsJson(const eng::SettingsStore& s) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : s.all()) {
    switch (v.type) {
      case eng::SettingsStore::Type::Int:
        out[k] = {{"int", v.i}};
        break;
      case eng::SettingsStore::Type::Float:
        out[k] = {{"float", v.f}};
        break;
      case eng::SettingsStore::Type::Text:
        out[k] = {{"text", v.s}};
        break;
    }
  }
  return out;
}

// Every active object in creation order: id, name, world position, and what its behaviours
// show a tester (label text, fill, hit points...).
nlohmann::json activeJson(const eng::Scene& scene) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& o : scene.objects()) {
    if (!o || o->isDestroyed() || !o->activeInHierarchy()) continue;
    const eng::Vec3 p = o->position();
    nlohmann::json j = {{"id", o->id()},
                        {"name", o->name},
                        {"x", eng::reportNumber(p.x)},
                        {"y", eng::reportNumber(p.y)}};
    for (const auto& c : o->components())
      if (c && c->enabled()) c->reportState(j);
    out.push_back(std::move(j));
  }
  return out;
}

nlohmann::json objectsJson(const eng::Scene& scene) {
  std::map<std::string, int> counts;
  for (const auto& o : scene.objects())
    if (o && !o->isDestroyed() && o->activeInHierarchy()) ++counts[o->name];
  nlohmann::json out = nlohmann::json::object();
  for (auto& [k, n] : counts) out[k] = n;
  return out;
}
}  // namespace

long residentKB() {
#ifdef __EMSCRIPTEN__
  // All the game's memory is the page's one heap.
  return static_cast<long>(__builtin_wasm_memory_size(0) * 64);
#endif
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The second field is the resident size in pages: 2560 pages of 4096 bytes give 2560 * 4 =
    // 10240 KB. A file that cannot be read gives 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKB() {
  // The kernel's high-water mark of the same resident figure as residentKB().
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
  }
  // Falls back on the current figure where the kernel's line could not be read, and is never below
  // that figure.
  return std::max(kb, residentKB());
}

nlohmann::json Harness::snapshot() const {
  nlohmann::json j;
  j["frame"] = std::max<long>(0, engine_->time.frameCount + 1);
  j["scene"] = engine_->scene().name();
  j["run"] = runStateHook ? runStateHook() : nlohmann::json::object();
  j["objects"] = objectsJson(engine_->scene());
  j["active"] = activeJson(engine_->scene());
  j["settings"] = settingsJson(engine_->settings());
  j["liveObjects"] = engine_->scene().liveObjectCount();
  j["memoryKB"] = residentKB();
  j["peakMemoryKB"] = peakResidentKB();
  makeUtf8(j);
  return j;
}

nlohmann::json Harness::report() const {
  nlohmann::json j;
  auto& t = engine_->time;
  j["version"] = HERORUN_VERSION;
  j["frames"] = framesRun_;
  j["time"] = std::round(t.time * 1000) / 1000;
  j["unscaledTime"] = std::round(t.unscaledTime * 1000) / 1000;
  j["scene"] = engine_->scene().name();
  j["exit"] = exit_.empty() ? "frames" : exit_;
  j["scriptErrors"] = scriptErrors_;
  j["run"] = runStateHook ? runStateHook() : nlohmann::json::object();
  j["settings"] = settingsJson(engine_->settings());
  j["objects"] = objectsJson(engine_->scene());
  j["snapshots"] = nlohmann::json::array();
  for (const std::string& s : snapshots_) j["snapshots"].push_back(nlohmann::json::parse(s));
  j["ads"] = engine_->ads().traceJson();
  j["adsDropped"] = engine_->ads().traceDropped();
  j["vibrations"] = engine_->vibration().count();
  j["bridge"] = engine_->bridge().toJson();
  j["urls"] = engine_->urls().urls();
  j["problems"] = engine_->problems();
  j["log"] = engine_->logLines();
  j["logDropped"] = engine_->logDropped();
  j["digestEvery"] = digestEvery;
  j["digests"] = nlohmann::json::array();
  // Each entry is a pair of frame and hex text. As a number, a 64-bit digest would lose digits in
  // JSON readers that keep numbers as doubles.
  for (const auto& [frame, d] : digests_) j["digests"].push_back({frame, digestText(d)});
  j["runEnds"] = runEnds_;
  // Called before the repair below, so what the hook adds is made valid UTF-8 too.
  if (extendReport) extendReport(j);
  makeUtf8(j);
  return j;
}

}  // namespace app
