// A replay names the build that recorded it by its version, and a verifier replays it with the
// build of that version. So the same version must always play the same game: a change that
// moves any digest of a session must come with a new version, or every replay recorded before
// it would part from its recording on a build that claims to be the same one.
//
// tests/data/build_rules.txt keeps, per version, the sessions below and the last digest and
// run ends each gave. A change of play fails here until the version in CMakeLists.txt is raised
// and the new version's lines are added (the failure prints them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game_process.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

struct Session {
  const char* name;
  const char* args;              // after --headless, with a fresh --data-dir added
  const char* script = nullptr;  // given as --script when set
};

// The stick pushed all the way right, up, left and down, then part way, with shots between:
// the hero's speed and the stick's travel go into every digest from frame 400 on, whether or
// not the autoplay player steers at all. (The first run's ad has closed by frame 400; a finger
// down while it closes is let go with everything else.)
constexpr const char* kStickScript =
    "1 scene play\n"
    "400 drag Joystick 300 20 10\n"
    "460 release Joystick\n"
    "470 tap Skill1Button\n"
    "480 drag Joystick 20 300 10\n"
    "510 release Joystick\n"
    "520 drag Joystick -260 20 10\n"
    "580 release Joystick\n"
    "590 tap Skill1Button\n"
    "600 drag Joystick 20 -260 10\n"
    "660 release Joystick\n"
    "680 drag Joystick 80 100 10\n"
    "760 release Joystick\n"
    "770 tap Skill1Button\n";

// Autoplay sessions from the menu: bosses, UFOs, pickups, deaths, the game-over panel and the
// next run, on two seeds; and the stick's own session.
constexpr Session kSessions[] = {
    {"autoplay-seed1", "--autoplay --seed 1 --frames 36000"},
    {"autoplay-seed4", "--autoplay --seed 4 --frames 18000"},
    {"stick-each-way", "--seed 2 --frames 1200", kStickScript},
};

std::string version() {
  const GameRun r = runGame("--version");
  std::string v = r.out.substr(r.out.find_last_of(' ') + 1);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

// "HASH|frame:score:digest,..." of a session's report, HASH folding every digest it took (one a
// second): what two builds of the same rules must agree on.
std::string fingerprint(const Session& s) {
  const TempDir d;
  std::string args = std::string("--headless ") + s.args + " --data-dir " + d.path;
  if (s.script) {
    const std::string path = d.path + "/session.txt";
    writeFile(path, s.script);
    args += " --script " + path;
  }
  const GameRun r = runGame(args + " --report -");
  EXPECT_EQ(r.status, 0) << r.err;
  const json rep = json::parse(r.out, nullptr, false);
  if (rep.is_discarded() || rep["digests"].empty()) return "no report";
  std::ostringstream f;
  uint64_t h = 1469598103934665603ULL;
  for (const auto& d : rep["digests"])
    for (char c : d[0].dump() + ":" + d[1].get<std::string>() + ",")
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  f << hex << '|';
  for (const auto& e : rep["runEnds"])
    f << e["frame"].dump() << ':' << e["score"].dump() << ':' << e["digest"].get<std::string>()
      << ',';
  return f.str();
}

TEST(BuildRules, TheSameVersionPlaysTheSameGame) {
  const std::string v = version();
  ASSERT_FALSE(v.empty());
  std::ifstream in(std::string(HERORUN_SOURCE_DIR) + "/tests/data/build_rules.txt");
  ASSERT_TRUE(in) << "tests/data/build_rules.txt is missing";
  std::map<std::string, std::string> recorded;  // session name -> fingerprint, this version
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string ver, name, fp;
    l >> ver >> name >> fp;
    if (ver == v) recorded[name] = fp;
  }
  std::string missing;
  for (const Session& s : kSessions) {
    const std::string fp = fingerprint(s);
    const auto it = recorded.find(s.name);
    if (it == recorded.end()) {
      missing += v + " " + s.name + " " + fp + "\n";
      continue;
    }
    EXPECT_EQ(it->second, fp) << "the game plays differently under the same version " << v
                              << " (session " << s.name
                              << "): raise the version in CMakeLists.txt, so that replays of "
                                 "the old play are refused by name, and record the new one";
  }
  EXPECT_TRUE(missing.empty()) << "no play recorded for version " << v
                               << "; add to tests/data/build_rules.txt:\n"
                               << missing;
}

}  // namespace
