// Input that once ended the game: bytes that are not UTF-8 reaching the report, scripts that
// are no text file at all, seeds the generator cannot take, saved values no shop would write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "game_process.h"
#include "screens/record_label.h"
#include "temp_dir.h"

namespace {

// Feeds damaged input to the game and checks that it ends in a usable report, a one-line refusal
// or a sane value. Script bytes and saved values go through a Harness in process, while exit
// statuses and stderr need the built program, started by runGame(). The saved-value tests write to
// the settings store first and load the scene afterwards, then read the store and the scene's
// objects to see what the game made of them.
const std::string kReplaced = "\xEF\xBF\xBD";  // U+FFFD

TEST(HostileInput, BytesThatAreNotUtf8ReachTheReportAsReplacementCharacters) {
  app::Harness h(app::Harness::testConfig());
  h.load("Menu");
  // C3 opens a two-byte sequence, but a space or "(" cannot continue it, so only the C3 is
  // replaced and the next character stays. FF occurs nowhere in UTF-8. The last line is a valid
  // four-byte character, there to show that good text is left alone.
  for (const char* line : {"set k text caf\xC3 au lait", "set \xC3\x28 int 1", "tap \xFF",
                           "scene \xFF", "call \xFF x", "set name text \xF0\x9F\x98\x80"})
    h.command(line);
  h.command("dump");
  h.runFrames(3);
  const nlohmann::json report = h.report();
  std::string text;
  // nlohmann's dump() throws by default on a string that is not UTF-8, so the bytes must have been
  // replaced before this point.
  ASSERT_NO_THROW(text = report.dump());
  const auto back = nlohmann::json::parse(text);
  EXPECT_EQ(back["settings"]["k"]["text"], "caf" + kReplaced + " au lait");
  EXPECT_TRUE(back["settings"].contains(kReplaced + "("));
  EXPECT_EQ(back["settings"]["name"]["text"], "\xF0\x9F\x98\x80") << "good UTF-8 stays as it is";
  // The three set lines succeed; tap, scene and call each name something that does not exist.
  EXPECT_EQ(back["scriptErrors"].size(), 3u);
  for (const auto& e : back["scriptErrors"])
    EXPECT_NE(e.get<std::string>().find(kReplaced), std::string::npos) << e;
  // A snapshot carries its own copy of the settings, which needs the same replacement as the
  // report's.
  EXPECT_TRUE(back["snapshots"][0]["settings"].contains(kReplaced + "("));
}

TEST(HostileInput, TheGameSaysWhatIsWrongInOneLineOrWritesAReport) {
  const TempDir tmp;
  const std::string script = tmp.path + "/script.txt";
  // One bad byte as a value and one as a key; the first case below expects both in the report as
  // the replacement character.
  std::ofstream(script, std::ios::binary) << "5 set k text \xFF\n6 set \xFF int 2\n";
  struct Case {
    std::string args;
    int status;
    const char* says;  // in the one line on stderr; "" = a report on stdout
  } cases[] = {
      {"--script " + script, 0, ""},
      {"--script /dev/zero", 2, "longer than"},
      {"--script " + tmp.path, 2, "is a folder"},
      {"--script " + tmp.path + "/missing", 2, "No such file"},
      {"--seed -1", 2, "--seed"},
      {"--seed 4294967296", 2, "--seed"},
      {"--seed 99999999999999999999", 2, "--seed"},
      {"--seed 1x", 2, "--seed"},
  };
  // /dev/zero never ends, so only a length limit can stop the reading. 4294967296 is 2^32, one
  // past the largest seed taken.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const GameRun r = runGame("--headless --frames 10 --report - " + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.says) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // The first newline must also be the last character. The check above has already shown that
      // the text is not empty, so size() - 1 does not wrap round.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    } else {
      const auto j = nlohmann::json::parse(r.out);
      EXPECT_EQ(j["settings"]["k"]["text"], kReplaced);
      EXPECT_EQ(j["settings"][kReplaced]["int"], 2);
    }
  }
  // The whole 32-bit range plays.
  EXPECT_EQ(runGame("--headless --frames 2 --seed 4294967295 --report /dev/null").status, 0);
  EXPECT_EQ(runGame("--headless --frames 2 --seed 0 --report /dev/null").status, 0);
}

// ---- Saved values from a damaged or edited file -------------------------------------------

class SavedValues : public ::testing::Test {
 protected:
  static eng::EngineConfig noAds() {
    auto c = app::Harness::testConfig();
    c.adFill = 0;  // no interstitial may cover the shop's buttons
    return c;
  }
  app::Harness h{noAds()};
  // The running engine's own store: what a test writes here is what the next scene loaded will
  // find.
  eng::SettingsStore& prefs() { return h.engine().settings(); }
  eng::GameObject* obj(const std::string& n) { return h.engine().scene().findAny(n); }
  std::string text(const std::string& n) { return obj(n)->getComponent<eng::Label>()->text; }
};

TEST_F(SavedValues, ShopLevelsOutOfRangeNeitherOverflowNorBuyPastTheTop) {
  struct Case {
    int level;  // stored for all three upgrades
    bool buys;  // a press with plenty of gold
  } cases[] = {{INT_MAX, false}, {6, false}, {5, false}, {INT_MIN, true}, {-1, true}, {0, true}};
  auto rate = [&](const char* eff) {
    return obj(eff)->getComponent<eng::ParticleSystem>()->emissionRate();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    for (const char* k : {"countShophp", "countShopmana", "countShopkaltor"})
      prefs().setInt(k, c.level);
    prefs().setFloat("gold", 100000);
    prefs().setFloat("hp", 100);
    h.load("shop");
    h.runFrames(2);
    const int each = std::clamp(c.level, 0, 5);  // what a level can be
    EXPECT_EQ(rate("BuyHpEff"), 3 * each + 5);
    ASSERT_TRUE(h.command("tap BuyHp"));
    h.runFrames(2);
    EXPECT_EQ(prefs().getFloat("gold") < 100000, c.buys);
    if (c.buys) {
      EXPECT_EQ(prefs().getInt("countShophp"), 1) << "a damaged level buys from the start";
      EXPECT_EQ(rate("BuyHpEff"), 1 + 2 * each + 5);
    }
    h.load("Menu");
    h.runFrames(2);
    // What the records panel shows when it opens (the label itself is empty until then).
    const std::string shown = obj("RecordUpgrades")->getComponent<game::RecordLabel>()->text();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.front(), '-') << shown;
  }
}

TEST_F(SavedValues, MaximaAndGoldThatAreNoNumberAreNotPlayedWith) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // All three are needed: a test for "not above zero" would catch -inf but let +inf through, and
  // NaN makes every ordered comparison false.
  for (float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    prefs().setFloat("hp", bad);
    prefs().setFloat("mana", bad);
    prefs().setFloat("kaltor", bad);
    h.load("Menu");
    h.runFrames(2);
    // Read from the store, not from the scene, so the defaults must have been written back over
    // the bad values.
    EXPECT_EQ(prefs().getFloat("hp"), 100);  // as a maximum never set
    EXPECT_EQ(prefs().getFloat("mana"), 200);
    EXPECT_EQ(prefs().getFloat("kaltor"), 10);
  }
  // A balance that is no number buys nothing (every comparison with NaN is false).
  prefs().setInt("countShophp", 0);
  // With the level at 0 and enough gold the same tap does buy, as the test above shows, so only
  // the balance can be what stops it here.
  prefs().setFloat("gold", nan);
  h.load("shop");
  h.runFrames(2);
  ASSERT_TRUE(h.command("tap BuyHp"));
  h.runFrames(2);
  // The level is checked and not the gold, since NaN does not compare equal even to itself.
  EXPECT_EQ(prefs().getInt("countShophp"), 0);
}

}  // namespace
