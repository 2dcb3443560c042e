// The menu as a player meets it: first start and consent, the entrance, the button group, the
// play, shop, rate and share actions, Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "engine/services/android_bridge.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "screens/button_control.h"
#include "screens/button_grupucontrol.h"
#include "state/world.h"
#include "temp_dir.h"

namespace {

// Plays the menu through the test harness: settings are prepared, the Menu scene is loaded,
// buttons are tapped by object name and frames are stepped, since nothing moves between frames.
// Results are read from the scene objects, the stored settings and the records kept by the
// engine's services: ad trace, opened addresses, Android bridge calls and log. Stored consent
// decides whether the dialog comes first, and the button group has to be opened and grown before
// its buttons are tapped. The share tests also use a real folder on disk and the system clock.
int bannerRequests(eng::Engine& e) {
  int n = 0;
  for (const auto& t : e.ads().trace())
    if (t.kind == "banner" && t.event == "request") ++n;
  return n;
}

// Each test gets its own harness, and with it fresh settings and traces. The accessors ask the
// engine anew on each call, so they follow a scene change, whereas an object pointer kept from
// before a load must not be used after it.
class MenuScreen : public ::testing::Test {
 protected:
  app::Harness h{app::Harness::testConfig()};
  eng::Engine& e() { return h.engine(); }
  eng::SettingsStore& prefs() { return e().settings(); }
  eng::GameObject* obj(const std::string& n) { return e().scene().findAny(n); }
  void tap(const std::string& n) {
    // A fatal assertion in a helper ends just the helper. The test itself goes on after a failed
    // tap, so later failures may merely follow from this one.
    ASSERT_TRUE(h.command("tap " + n));
    h.runFrames(1);  // the click lands in the tap's own frame
  }
  // Adding a half before the cast rounds to the nearest frame, so a product that lands slightly
  // under a whole number does not lose one: 0.35 s is 21 frames.
  void seconds(double s) { h.runFrames(static_cast<long>(s * 60 + 0.5)); }
  // A returning player: consent given, the how-to seen, entrance done.
  void openReady() {
    // Both flags must be stored before the load, or the consent dialog or the how-to panel would
    // come up over the menu. The 2.5 seconds cover the one-second wait and the entrance after it.
    prefs().setInt("gdprok", 1);
    prefs().setInt("howtoSeen", 1);
    h.load("Menu");
    seconds(2.5);
  }
};

TEST_F(MenuScreen, FirstStartStoresMaximaAndAsksForConsentBeforeAnyBanner) {
  h.load("Menu");
  // 90 frames are longer than the one second a returning player waits for the entrance, so a logo
  // that has not moved shows that it is held back by the dialog.
  h.runFrames(90);
  EXPECT_EQ(prefs().getFloat("hp"), 100);
  EXPECT_EQ(prefs().getFloat("mana"), 200);
  EXPECT_EQ(prefs().getFloat("kaltor"), 10);
  ASSERT_NE(obj("GDPRDialog"), nullptr);
  EXPECT_TRUE(obj("GDPRDialog")->activeSelf());
  EXPECT_EQ(bannerRequests(e()), 0);
  // No entrance either: the logo stays above the view.
  EXPECT_GT(obj("Logo")->position().y, 3.6f);

  tap("GDPROkButton");
  EXPECT_FALSE(obj("GDPRDialog")->activeSelf());
  EXPECT_EQ(prefs().getInt("gdprok"), 1);
  // The count of one also gives the loop at the end something to check; with no banner request it
  // would pass without testing anything.
  EXPECT_EQ(bannerRequests(e()), 1);
  seconds(2.2);
  EXPECT_NEAR(obj("Logo")->position().x, 3.5f, 1e-4);
  EXPECT_NEAR(obj("Logo")->position().y, 2.25f, 1e-4);
  EXPECT_NEAR(obj("PlayButton")->position().y, -0.12f, 1e-4);
  EXPECT_NEAR(obj("ButtonOpen")->position().x, 1.5f, 1e-4);
  EXPECT_NEAR(obj("ButtonOpen")->position().y, -1.0f, 1e-4);
  // Every later request carries the consent extra.
  for (const auto& t : e().ads().trace())
    if (t.event == "request" && t.kind == "banner") {
      EXPECT_EQ(t.extras.at("npa"), "1");
    }
}

TEST_F(MenuScreen, LaterVisitsSkipTheDialogAndShowTheBannerAtOnce) {
  prefs().setInt("gdprok", 1);
  h.load("Menu");
  h.runFrames(1);
  EXPECT_FALSE(obj("GDPRDialog")->activeSelf());
  EXPECT_EQ(bannerRequests(e()), 1);
  // The entrance starts after one second: nothing has moved before it.
  eng::Vec3 logo0 = obj("Logo")->position();
  // With the frame above this makes 59, one short of the second after which the entrance begins.
  h.runFrames(58);
  EXPECT_EQ(obj("Logo")->position(), logo0);
  seconds(1.2);
  EXPECT_NEAR(obj("Logo")->position().y, 2.25f, 1e-4);
}

TEST_F(MenuScreen, StoredMaximaAreKeptUnlessZero) {
  // Zero counts as not set and is replaced by the default, while any other value in the table
  // survives the load. Consent is never stored here, so the maxima must be filled in even with the
  // dialog open.
  struct Case {
    const char* key;
    float stored;
    float expected;
  } cases[] = {{"mana", 350, 350}, {"mana", 0, 200},  {"hp", 0, 100},
               {"hp", 130, 130},   {"kaltor", 0, 10}, {"kaltor", 14, 14}};
  for (const auto& c : cases) {
    prefs().setFloat(c.key, c.stored);
    h.load("Menu");
    h.runFrames(1);
    EXPECT_EQ(prefs().getFloat(c.key), c.expected) << c.key << " " << c.stored;
  }
}

TEST_F(MenuScreen, EscapeQuitsWithOrWithoutTheDialog) {
  for (int consent : {0, 1}) {
    // Quitting ends a harness's run, so each consent value gets a fresh one instead of the
    // fixture's.
    app::Harness hh(app::Harness::testConfig());
    hh.engine().settings().setInt("gdprok", consent);
    hh.load("Menu");
    hh.runFrames(5);
    EXPECT_EQ(hh.engine().scene().findAny("GDPRDialog")->activeSelf(), consent == 0);
    hh.command("key down Escape");
    hh.runFrames(2);
    EXPECT_TRUE(hh.engine().quitRequested()) << consent;
    EXPECT_EQ(hh.exitReason(), "application");
  }
}

TEST_F(MenuScreen, GroupOpensIgnoresCloseWhileOpeningAndClosesTwiceToInactive) {
  openReady();
  auto* group = obj("ButtonGroup");
  ASSERT_FALSE(group->activeSelf());
  // The arrow's angle tells the state apart from the group's activity: 180 is closed, 0 is open.
  EXPECT_NEAR(obj("ButtonOpen")->rotation(), 180, 1e-3);

  tap("ButtonOpen");  // the click lands on the second frame
  EXPECT_TRUE(group->activeSelf());
  // OpenBut stays true until the opening has finished, and a press in that time is ignored. It is
  // the flag to watch here, because the group is active and the arrow has turned well before the
  // end.
  EXPECT_TRUE(game::world().OpenBut);
  EXPECT_EQ(obj("fbButton")->localScale.x, 0);
  seconds(0.3);
  EXPECT_NEAR(obj("ButtonOpen")->rotation(), 0, 1e-3);

  // Still opening (0.9 s until the last button starts): the press does nothing.
  tap("ButtonOpen");
  EXPECT_TRUE(group->activeSelf());
  seconds(0.4);
  // Had the early press been taken as a close, the arrow would be back at 180 by now, as it is
  // after the real close further down.
  EXPECT_NEAR(obj("ButtonOpen")->rotation(), 0, 1e-3);

  seconds(0.6);
  EXPECT_FALSE(game::world().OpenBut);
  EXPECT_NEAR(obj("kalButton")->localScale.x, 1, 1e-4);
  EXPECT_NEAR(obj("fbButton")->localScale.x, 1, 1e-4);
  EXPECT_NEAR(obj("GroupSlide")->getComponent<eng::Image>()->fillAmount(), 1, 1e-6);

  tap("ButtonOpen");  // closing
  seconds(0.2);
  // The second press must neither reopen the group nor stop the close: the arrow still ends at 180
  // and the group goes inactive about 1.9 s after the first press.
  tap("ButtonOpen");  // a second close while the first runs
  EXPECT_TRUE(group->activeSelf());
  seconds(0.35);
  EXPECT_NEAR(obj("ButtonOpen")->rotation(), 180, 1e-3);
  seconds(1.3);
  EXPECT_FALSE(group->activeSelf());
  EXPECT_EQ(obj("fbButton")->localScale.x, 0);

  // And it opens again from the start.
  tap("ButtonOpen");
  EXPECT_TRUE(group->activeSelf());
  EXPECT_TRUE(game::world().OpenBut);
  // Enabled empty, then one frame of sliding.
  EXPECT_NEAR(obj("GroupSlide")->getComponent<eng::Image>()->fillAmount(), 4.0f / 60, 1e-5);
}

TEST_F(MenuScreen, PlayShowsThePressAtOnceAndLoadsPlayHalfASecondLater) {
  openReady();
  ASSERT_FALSE(obj("PlayPress")->activeSelf());
  h.command("tap PlayButton");
  h.runFrames(1);  // the click lands in the tap's own frame
  EXPECT_TRUE(obj("PlayPress")->activeSelf());
  // The delay is pinned to the frame: nothing is requested 29 frames after the click, the request
  // appears on the 30th, and the scene is swapped on the one after. A request and the swap are
  // thus two separate steps.
  h.runFrames(29);
  EXPECT_EQ(e().scene().name(), "Menu");
  EXPECT_EQ(e().pendingScene(), "");
  h.runFrames(1);  // 30 frames = 0.5 s after the click
  EXPECT_EQ(e().pendingScene(), "play");
  h.runFrames(1);
  EXPECT_EQ(e().scene().name(), "play");
}

TEST_F(MenuScreen, ShopLoadsAtOnceAndRateOpensTheStorePage) {
  openReady();
  tap("ButtonOpen");
  // The buttons start at scale 0 and grow one after another, so the group gets time to finish
  // before one of them is tapped.
  seconds(1.5);
  tap("rateButton");
  // The engine keeps a list of the addresses it was asked to open, so the test can compare the
  // exact text, and the menu stays loaded.
  ASSERT_EQ(e().urls().urls().size(), 1u);
  EXPECT_EQ(e().urls().urls()[0], "https://play.google.com/store/apps/details?id=com.herorun.game");
  EXPECT_EQ(e().scene().name(), "Menu");

  h.command("tap ShopButton");
  h.runFrames(1);
  // Unlike Play there is no half-second delay: the request is already there in the frame of the
  // tap, and the next frame swaps the scene.
  EXPECT_EQ(e().pendingScene(), "shop");
  h.runFrames(1);
  EXPECT_EQ(e().scene().name(), "shop");
}

TEST_F(MenuScreen, HowToPlayPanelHidesTheMenuUntilDismissed) {
  openReady();
  tap("ButtonOpen");
  seconds(1.5);
  tap("kalButton");
  EXPECT_TRUE(obj("TutorialPanel")->activeSelf());
  EXPECT_FALSE(obj("MenuPanel")->activeSelf());
  // It opens on real time, so a paused game does not keep it shut.
  e().time.timeScale = 0;
  seconds(0.4);
  EXPECT_NEAR(obj("TutorialPanel")->localScale.x, 1, 1e-4);
  tap("TutorialClose");
  EXPECT_FALSE(obj("TutorialPanel")->activeSelf());
  EXPECT_TRUE(obj("MenuPanel")->activeSelf());
  // The test itself set the scale to 0, so the 1 here comes from closing the panel, which lets the
  // game run again.
  EXPECT_EQ(e().time.timeScale, 1);
}

TEST(ScreenshotName, LocalDateAndTimeWithHyphensOnlyBetweenTheParts) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so tm_mon 1 must come out as 02 and 11 as
  // 12. The single digits in this date and the zeros in the next check the padding to two places.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(game::ButtonControl::screenshotFileName(t), "2026-02-03-140509.png");
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 0;
  t.tm_min = 0;
  t.tm_sec = 0;
  EXPECT_EQ(game::ButtonControl::screenshotFileName(t), "2026-12-31-000000.png");
}

// A returning player's menu, come in, with the button group opened and its buttons grown.
void openTheGroup(app::Harness& h) {
  h.engine().settings().setInt("gdprok", 1);
  h.engine().settings().setInt("howtoSeen", 1);
  h.load("Menu");
  // 150 frames bring the menu in, and the 90 after the tap let the last group button start at 0.9
  // s and finish growing.
  h.runFrames(150);
  h.command("tap ButtonOpen");
  h.runFrames(90);
}

TEST(MenuShare, SavesAnRgbPngOfTheScreenAndRecordsTheShareIntent) {
  // The process id keeps test runs that happen at the same time out of each other's folder.
  // Whatever an earlier process with the same id left there is removed first, because the test
  // counts the PNG files.
  auto dir =
      std::filesystem::temp_directory_path() / ("herorun_share_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = dir.string();
  {
    // The harness lives in an inner block so that it is destroyed, and done with its files, before
    // the folder is removed at the end.
    app::Harness h(cfg);
    openTheGroup(h);
    // The name depends on the second in which the shot is taken, and that can change while the
    // frames run. The clock is read on both sides and the name may match any second between the
    // two.
    std::time_t before = std::time(nullptr);
    h.command("tap fbButton");
    h.runFrames(3);
    std::time_t after = std::time(nullptr);

    std::vector<std::filesystem::path> pngs;
    for (auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().extension() == ".png") pngs.push_back(f.path());
    ASSERT_EQ(pngs.size(), 1u);
    std::string name = pngs[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}-\d{6}\.png)"))) << name;
    bool matchesClock = false;
    for (std::time_t t = before; t <= after; ++t) {
      std::tm local{};
      localtime_r(&t, &local);
      matchesClock |= game::ButtonControl::screenshotFileName(local) == name;
    }
    EXPECT_TRUE(matchesClock) << name;
    EXPECT_TRUE(h.engine().logContains(pngs[0].string()));

    // PNG header: 1280x720, 8 bits, colour type 2 (RGB, no alpha).
    std::ifstream in(pngs[0], std::ios::binary);
    std::vector<unsigned char> head(26);
    in.read(reinterpret_cast<char*>(head.data()), 26);
    // PNG stores its numbers with the high byte first. The width starts at offset 16, after the
    // 8-byte signature and the length and type of the first chunk: the bytes 0, 0, 5, 0 give 5 *
    // 256 = 1280.
    auto be32 = [&](int o) {
      return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3];
    };
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(be32(16), 1280);
    EXPECT_EQ(be32(20), 720);
    EXPECT_EQ(head[24], 8);
    EXPECT_EQ(head[25], 2);

    // The intent: send, a content address for the file, PNG type, read grant, the chooser.
    const auto& calls = h.engine().bridge().calls();
    // Gives the first call of that method, or null if there was none, which is why each result is
    // asserted before it is read. The pointer refers into the bridge's own list, so no frame may
    // run while it is in use.
    auto find = [&](const std::string& method) -> const eng::BridgeCall* {
      for (const auto& c : calls)
        if (c.method == method) return &c;
      return nullptr;
    };
    ASSERT_NE(find("setAction"), nullptr);
    EXPECT_EQ(find("setAction")->args.at(0), "android.intent.action.SEND");
    ASSERT_NE(find("getUriForFile"), nullptr);
    bool fileOfTheShot = false;
    for (const auto& c : calls)
      if (c.op == "new" && c.className == "java.io.File")
        fileOfTheShot = c.args.at(0) == pngs[0].string();
    EXPECT_TRUE(fileOfTheShot);
    EXPECT_EQ(find("parse"), nullptr);  // no file:// address is handed out
    ASSERT_NE(find("putExtra"), nullptr);
    EXPECT_EQ(find("putExtra")->args.at(0), "android.intent.extra.STREAM");
    ASSERT_NE(find("setType"), nullptr);
    EXPECT_EQ(find("setType")->args.at(0), "image/png");
    ASSERT_NE(find("addFlags"), nullptr);
    ASSERT_NE(find("createChooser"), nullptr);
    EXPECT_EQ(find("createChooser")->args.at(1), "YO BRO! WANNA SHARE?");
    ASSERT_NE(find("startActivity"), nullptr);
    // Starting the activity has to come last, since everything put on the intent must be there
    // before it is handed over.
    EXPECT_EQ(calls.back().method, "startActivity");
    auto* note = h.engine().scene().findAny("ShareNote")->getComponent<eng::Label>();
    EXPECT_NE(note->text.find(name), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

TEST(MenuShare, WithoutADataFolderNothingIsWrittenAndNothingShared) {
  app::Harness h(app::Harness::testConfig());
  openTheGroup(h);
  h.command("tap fbButton");
  h.runFrames(3);
  // The share stops before the bridge is touched at all, so not even an unfinished intent is
  // recorded.
  EXPECT_TRUE(h.engine().bridge().calls().empty());
  EXPECT_TRUE(h.engine().logContains("share: no data folder, the screenshot is not saved"));
}

}  // namespace

namespace {

// A file or a link already under the name the next share will use (an earlier shot of the same
// second, something planted) stays as it is: nothing is written through the link, nothing is
// replaced, and the share gets a name of its own.
TEST(MenuShare, AFileOrLinkUnderTheShotsNameIsKeptAndNotFollowed) {
  const TempDir tmp;
  const std::string dir = tmp.path + "/data";
  std::filesystem::create_directories(dir);
  // The target lies beside the data folder, not in it, so the scan of that folder further down
  // does not meet it.
  const std::string victim = tmp.path + "/victim.txt";
  std::ofstream(victim) << "precious";
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = dir;
  app::Harness h(cfg);
  openTheGroup(h);
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> links, files;
  // The second in which the share will run is not known yet, so ten names in a row are taken,
  // starting with the current one. Even seconds get a link and odd ones a plain file, so the clock
  // decides which kind the share meets.
  for (std::time_t t = now; t <= now + 9; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const std::string name = dir + "/" + game::ButtonControl::screenshotFileName(local);
    if (t % 2 == 0) {
      std::filesystem::create_symlink(victim, name);
      links.push_back(name);
    } else {
      std::ofstream(name) << "an earlier shot";
      files.push_back(name);
    }
  }
  h.command("tap fbButton");
  h.runFrames(3);
  auto text = [](const std::string& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string kept = text(victim);
  EXPECT_TRUE(kept == "precious") << "the link was written through (" << kept.size() << " bytes)";
  // is_symlink looks at the entry itself, not at its target, so a link replaced by a regular file
  // of the same name would fail here.
  for (const std::string& l : links) EXPECT_TRUE(std::filesystem::is_symlink(l)) << l;
  for (const std::string& f : files) EXPECT_EQ(text(f), "an earlier shot") << f;
  int shots = 0;
  std::string shot;
  for (auto& f : std::filesystem::directory_iterator(dir)) {
    const std::string p = f.path().string();
    // Skips what the test planted and the settings database with its companion files, whose names
    // begin the same way. What remains must be the one new shot, so a leftover of any other kind
    // fails the extension check.
    if (f.is_symlink() || std::count(files.begin(), files.end(), p) ||
        f.path().filename().string().rfind("settings.db", 0) == 0)
      continue;
    EXPECT_EQ(f.path().extension(), ".png") << f.path() << ": no temporary file is left";
    std::ifstream png(f.path(), std::ios::binary);
    char sig[4] = {};
    png.read(sig, 4);
    // The first signature byte is not a letter; the three after it spell PNG.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    shot = p;
    ++shots;
  }
  EXPECT_EQ(shots, 1);
  // The usual name is taken, so the shot carries the same date and time with a hyphen and a number
  // added.
  EXPECT_TRUE(std::regex_match(std::filesystem::path(shot).filename().string(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}-\d{6}-\d+\.png)")))
      << shot;
  const auto& log = h.engine().logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.rfind("share: ", 0) == 0 &&
           l.find("is there already; this one is " + shot) != std::string::npos;
  }));
  // The player's note must name the file really written, with its added number, not the name that
  // was already taken.
  EXPECT_NE(h.engine().scene().findAny("ShareNote")->getComponent<eng::Label>()->text.find(shot),
            std::string::npos);
}

}  // namespace
