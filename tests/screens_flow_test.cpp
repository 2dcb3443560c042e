// The whole scene flow as a new player walks it: first start, consent, menu, a run that ends,
// game over, shop, a purchase, menu, another run left with Escape, and Escape quits. Set
// HERORUN_SHOT_DIR to a folder to keep a 1280x720 screenshot of every screen (and the script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"

namespace {

// SHOTS is replaced by the screenshot folder; without one the screenshot lines are dropped.
constexpr const char* kWalk =
    R"(# A new player walks through every screen. Full-screen ads close by themselves after 2 s.
1 screenshot SHOTS/01_consent.png
2 tap GDPROkButton
150 screenshot SHOTS/02_menu.png
# On this first visit the how-to comes by itself once the menu is in.
190 screenshot SHOTS/03_how_to_play_first.png
191 tap TutorialClose
201 tap ButtonOpen
270 screenshot SHOTS/04_menu_group.png
271 tap kalButton
310 screenshot SHOTS/05_how_to_play.png
311 tap TutorialClose
320 tap leaderButton
360 screenshot SHOTS/06_records.png
361 tap RecordsClose
# One heart point, so the first enemy that reaches the hero ends the run.
380 set hp float 1
381 tap PlayButton
600 screenshot SHOTS/07_play.png
1300 screenshot SHOTS/08_game_over.png
1301 tap ShopButton
1440 screenshot SHOTS/09_shop.png
1450 set gold float 150
1460 tap BuyHp
1470 screenshot SHOTS/10_shop_bought.png
1490 key down Escape
1491 key up Escape
1660 screenshot SHOTS/11_menu_again.png
1670 tap PlayButton
1840 screenshot SHOTS/12_play_again.png
1860 key down Escape
1861 key up Escape
2000 screenshot SHOTS/13_menu_last.png
2001 key down Escape
)";

TEST(ScreensFlow, ANewPlayerWalksEveryScreenAndQuits) {
  const char* dirEnv = std::getenv("HERORUN_SHOT_DIR");
  std::string shots = dirEnv ? dirEnv : "";
  std::string text = kWalk;
  if (shots.empty()) {
    text = std::regex_replace(text, std::regex(R"(\n\d+ screenshot [^\n]*)"), "");
  } else {
    std::filesystem::create_directories(shots);
    text = std::regex_replace(text, std::regex("SHOTS"), shots);
    std::ofstream(std::filesystem::path(shots) / "walk.script") << text;
  }
  std::vector<app::ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(app::parseScript(text, lines, &error)) << error;

  app::Harness h(app::Harness::testConfig());
  auto& e = h.engine();
  e.ads().setAutoCloseSeconds(2);  // as headless runs of the game do
  auto& p = e.settings();
  h.addScript(lines);
  h.load("Menu");
  auto until = [&](long frame) { h.runFrames(frame - e.time.frameCount); };

  until(1);
  EXPECT_TRUE(e.scene().findAny("GDPRDialog")->activeSelf());
  EXPECT_EQ(p.getFloat("hp"), 100);
  auto howTo = [&] { return e.scene().findAny("TutorialPanel")->activeSelf(); };
  until(150);
  EXPECT_EQ(p.getInt("gdprok"), 1);
  EXPECT_FALSE(e.scene().findAny("GDPRDialog")->activeSelf());
  EXPECT_FALSE(howTo());
  until(160);
  EXPECT_TRUE(howTo());
  EXPECT_FALSE(p.hasKey("howtoSeen"));
  until(195);
  EXPECT_FALSE(howTo());
  EXPECT_EQ(p.getInt("howtoSeen"), 1);
  until(380);
  EXPECT_EQ(e.scene().name(), "Menu");
  until(420);
  EXPECT_EQ(e.scene().name(), "play");
  until(1300);
  ASSERT_EQ(e.scene().name(), "play");
  ASSERT_TRUE(e.scene().findAny("PanelOver")->activeSelf()) << "the run did not end";
  until(1310);
  EXPECT_EQ(e.scene().name(), "shop");
  until(1470);
  EXPECT_EQ(p.getInt("countShophp"), 1);
  EXPECT_EQ(p.getFloat("hp"), 125);
  EXPECT_EQ(p.getFloat("gold"), 50);
  until(1500);
  EXPECT_EQ(e.scene().name(), "Menu");
  until(1669);
  EXPECT_FALSE(howTo());  // not again on a later visit
  until(1800);
  EXPECT_EQ(e.scene().name(), "play");
  until(1870);
  EXPECT_EQ(e.scene().name(), "Menu");
  h.runFrames(300);
  EXPECT_EQ(h.exitReason(), "application");
  EXPECT_LE(e.time.frameCount, 2002);
  EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
  if (!shots.empty()) {
    for (const char* f : {"01_consent.png", "03_how_to_play_first.png", "08_game_over.png",
                          "09_shop.png", "13_menu_last.png"})
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(shots) / f)) << f;
  }
}

}  // namespace
