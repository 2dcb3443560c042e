// The how-to panel on a new player's first menu: it comes by itself once consent is given and
// the menu is in, never over the consent dialog, and once dismissed never by itself again.
#include "screens/first_visit_howto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "screens/button_grupucontrol.h"
#include "screens/menu_control.h"
#include "state/saved_settings.h"
#include "state/world.h"
#include "temp_dir.h"

namespace {

using game::FirstVisitHowTo;
namespace saved = game::saved;

class FirstVisit : public ::testing::Test {
 protected:
  std::unique_ptr<app::Harness> h = std::make_unique<app::Harness>(app::Harness::testConfig());
  eng::Engine& e() { return h->engine(); }
  eng::SettingsStore& prefs() { return e().settings(); }
  eng::GameObject* obj(const std::string& n) { return e().scene().findAny(n); }
  bool howTo() { return obj("TutorialPanel")->activeSelf(); }
  void tap(const std::string& n) {
    ASSERT_TRUE(h->command("tap " + n)) << n;
    h->runFrames(1);
  }
  void seconds(double s) { h->runFrames(static_cast<long>(s * 60 + 0.5)); }
  // Consent, the wait for the panel, and the close button once it has grown.
  void consentAndDismiss() {
    tap("GDPROkButton");
    seconds(FirstVisitHowTo::kDelay + 0.1);
    ASSERT_TRUE(howTo());
    seconds(0.5);
    tap("TutorialClose");
    ASSERT_FALSE(howTo());
  }
};

TEST_F(FirstVisit, OpensOnceAfterConsentWhenTheMenuIsInAndDismissingStoresTheFlag) {
  h->load("Menu");
  // A player who never answers the dialog never gets the panel over it.
  seconds(10);
  EXPECT_TRUE(obj("GDPRDialog")->activeSelf());
  EXPECT_FALSE(howTo());
  EXPECT_FALSE(prefs().hasKey(saved::howtoSeen));

  tap("GDPROkButton");
  seconds(FirstVisitHowTo::kDelay - 0.1);
  EXPECT_FALSE(howTo());
  // The entrance has brought everything in before the panel covers it.
  EXPECT_NEAR(obj("Logo")->position().y, game::MenuControl::kLogoTarget.y, 1e-4);
  EXPECT_NEAR(obj("ButtonOpen")->position().x, game::MenuControl::kOpenTarget.x, 1e-4);
  seconds(0.2);
  EXPECT_TRUE(howTo());
  EXPECT_FALSE(obj("MenuPanel")->activeSelf());
  EXPECT_FALSE(prefs().hasKey(saved::howtoSeen));  // shown is not yet read

  seconds(0.5);
  tap("TutorialClose");
  EXPECT_FALSE(howTo());
  EXPECT_TRUE(obj("MenuPanel")->activeSelf());
  EXPECT_EQ(prefs().getInt(saved::howtoSeen), 1);
  seconds(10);
  EXPECT_FALSE(howTo());

  // Later visits: the menu as before, the panel only from its button.
  h->load("Menu");
  seconds(10);
  EXPECT_FALSE(howTo());
  EXPECT_TRUE(obj("MenuPanel")->activeSelf());
  EXPECT_TRUE(h->scriptErrors().empty()) << h->scriptErrors().front();
}

TEST_F(FirstVisit, TheFlagOutlivesTheLaunch) {
  const TempDir tmp;
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = tmp.path;
  h = std::make_unique<app::Harness>(cfg);
  h->load("Menu");
  h->runFrames(30);
  consentAndDismiss();
  h.reset();

  h = std::make_unique<app::Harness>(cfg);
  h->load("Menu");
  seconds(8);
  EXPECT_FALSE(obj("GDPRDialog")->activeSelf());
  EXPECT_FALSE(howTo());
  EXPECT_EQ(prefs().getInt(saved::howtoSeen), 1);
}

TEST_F(FirstVisit, APlayerWhoLeavesBeforeItComesGetsItOnTheNextVisit) {
  auto cfg = app::Harness::testConfig();
  cfg.adFill = 0;  // no interstitial holding the game still at the run's start
  h = std::make_unique<app::Harness>(cfg);
  h->load("Menu");
  h->runFrames(30);
  tap("GDPROkButton");
  seconds(1);
  tap("PlayButton");
  seconds(1);
  ASSERT_EQ(e().scene().name(), "play");
  EXPECT_FALSE(prefs().hasKey(saved::howtoSeen));
  h->load("Menu");
  seconds(FirstVisitHowTo::kDelay + 0.1);
  EXPECT_TRUE(howTo());
}

TEST_F(FirstVisit, AFlagWrittenWhileTheMenuIsUpIsHonoured) {
  h->load("Menu");
  h->runFrames(30);
  ASSERT_TRUE(h->command("set howtoSeen int 1"));
  tap("GDPROkButton");
  seconds(FirstVisitHowTo::kDelay + 1);
  EXPECT_FALSE(howTo());
}

TEST_F(FirstVisit, WaitsForAnotherPanelToClose) {
  h->load("Menu");
  h->runFrames(30);
  tap("GDPROkButton");
  seconds(1.5);
  tap("ButtonOpen");
  seconds(FirstVisitHowTo::kDelay - 1.5 - 0.1);
  tap("leaderButton");
  seconds(2);
  EXPECT_TRUE(obj("RecordsPanel")->activeSelf());
  EXPECT_FALSE(howTo());
  tap("RecordsClose");
  h->runFrames(1);
  EXPECT_TRUE(howTo());
  EXPECT_FALSE(obj("MenuPanel")->activeSelf());
}

// The group caught half open by the panel: hiding the menu stops its opening, and the menu
// coming back opens it again from the start, so it is never left stuck half open.
TEST_F(FirstVisit, AGroupCaughtOpeningOpensAgainAfterThePanel) {
  h->load("Menu");
  h->runFrames(30);
  tap("GDPROkButton");
  seconds(FirstVisitHowTo::kDelay - 0.3);
  tap("ButtonOpen");
  seconds(0.4);
  ASSERT_TRUE(howTo());
  seconds(1);
  tap("TutorialClose");
  seconds(1.5);
  EXPECT_TRUE(obj("ButtonGroup")->activeSelf());
  EXPECT_FALSE(game::world().OpenBut);
  for (const char* b : {"kalButton", "leaderButton", "archeButton", "rateButton", "fbButton"})
    EXPECT_NEAR(obj(b)->localScale.x, 1, 1e-4) << b;
  tap("ButtonOpen");
  seconds(2);
  EXPECT_FALSE(obj("ButtonGroup")->activeSelf());
}

// A flag the store holds in another type, or as 0, reads as not seen: the panel comes once
// more, and its dismissal puts the flag right, so it does not come on every visit.
TEST_F(FirstVisit, ADamagedFlagBringsItOnceAndIsPutRight) {
  struct Case {
    const char* name;
    void (*plant)(eng::SettingsStore&);
  } cases[] = {
      {"text", [](eng::SettingsStore& s) { s.setString(saved::howtoSeen, "yes"); }},
      {"float", [](eng::SettingsStore& s) { s.setFloat(saved::howtoSeen, 1); }},
      {"zero", [](eng::SettingsStore& s) { s.setInt(saved::howtoSeen, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h = std::make_unique<app::Harness>(app::Harness::testConfig());
    c.plant(prefs());
    h->load("Menu");
    h->runFrames(30);
    consentAndDismiss();
    EXPECT_EQ(prefs().all().at(saved::howtoSeen).type, eng::SettingsStore::Type::Int);
    EXPECT_EQ(prefs().getInt(saved::howtoSeen), 1);
    for (int visit = 0; visit < 3; ++visit) {
      h->load("Menu");
      seconds(FirstVisitHowTo::kDelay + 1);
      EXPECT_FALSE(howTo()) << visit;
    }
  }
}

// A settings file that cannot be read is kept aside and the game starts afresh: consent comes
// first again, with no panel over it.
TEST_F(FirstVisit, ADamagedFileStartsWithTheDialogAlone) {
  const TempDir tmp;
  std::ofstream(tmp.path + "/settings.db", std::ios::binary) << std::string(4096, '\x5a');
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = tmp.path;
  h = std::make_unique<app::Harness>(cfg);
  h->load("Menu");
  seconds(FirstVisitHowTo::kDelay + 2);
  EXPECT_TRUE(obj("GDPRDialog")->activeSelf());
  EXPECT_FALSE(howTo());
  consentAndDismiss();
  EXPECT_EQ(prefs().getInt(saved::howtoSeen), 1);
}

}  // namespace
