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
  const char* args;  // after --headless, with a fresh --data-dir added
};

// Autoplay sessions from the menu: bosses, UFOs, pickups, deaths, the game-over panel and the
// next run, on two seeds.
constexpr Session kSessions[] = {
    {"autoplay-seed1", "--autoplay --seed 1 --frames 36000"},
    {"autoplay-seed4", "--autoplay --seed 4 --frames 18000"},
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
  const GameRun r =
      runGame(std::string("--headless ") + s.args + " --data-dir " + d.path + " --report -");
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
