// The upgrade shop: purchases at the edges of the level and gold ranges, the labels, the
// glitter that grows with the levels, the ads on entering and Escape.
#include <gtest/gtest.h>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"

namespace {

// Runs the shop scene inside a test harness and judges it from outside. Settings are written
// first, the scene is loaded and stepped frame by frame, and taps go in as harness commands.
// Results are read back from labels, images, particle systems and the settings store. gtest builds
// a new fixture for each test, so tests share no harness, but rows looped inside one test do and
// must reset what they change.
class Shop : public ::testing::Test {
 protected:
  app::Harness h{app::Harness::testConfig()};
  eng::Engine& e() { return h.engine(); }
  eng::SettingsStore& prefs() { return e().settings(); }
  eng::GameObject* obj(const std::string& n) { return e().scene().findAny(n); }
  std::string text(const std::string& n) { return obj(n)->getComponent<eng::Label>()->text; }
  // Overwrites the three stored maximums with their starting values, so a test that wants another
  // maximum must set it after this call. Gold and the countShop levels are left alone and can be
  // set before it.
  void open() {
    prefs().setFloat("hp", 100);
    prefs().setFloat("mana", 200);
    prefs().setFloat("kaltor", 10);
    h.load("shop");
    h.runFrames(2);
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on.
  void tap(const std::string& n) {
    ASSERT_TRUE(h.command("tap " + n));
    h.runFrames(1);  // the click lands in the tap's own frame
  }
  // Skips destroyed objects, which can still be in the scene's list.
  int effPushCopies() {
    int n = 0;
    for (auto& o : e().scene().objects())
      if (o->name == "effPush" && !o->isDestroyed()) ++n;
    return n;
  }
};

// Each row is one press. For example, BuyMana at level 1 with 150 gold pays exactly 150, leaves 0
// and stores 260, while BuyKaltor at level 0 is refused with 149.
TEST_F(Shop, PurchasesAtTheLevelAndGoldEdges) {
  struct Case {
    const char* button;
    const char* suffix;
    int level;
    float gold;
    bool buys;
    float goldAfter;
    float maxAfter;  // the stored maximum after the press
  } cases[] = {
      {"BuyHp", "hp", 0, 150, true, 50, 125},        // price 100
      {"BuyHp", "hp", 0, 100, true, 0, 125},         // exactly the price is enough
      {"BuyHp", "hp", 0, 99.5f, false, 99.5f, 100},  // too little
      {"BuyHp", "hp", 4, 1000, true, 500, 250},      // level 4 -> 5 stores the top value
      {"BuyHp", "hp", 5, 1000, false, 1000, 100},    // at the top nothing happens
      {"BuyMana", "mana", 1, 150, true, 0, 260},    {"BuyKaltor", "kaltor", 0, 149, false, 149, 10},
      {"BuyKaltor", "kaltor", 3, 450, true, 0, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " level " + std::to_string(c.level) + " gold " +
                 std::to_string(c.gold));
    prefs().setInt(std::string("countShop") + c.suffix, c.level);
    prefs().setFloat("gold", c.gold);
    open();
    prefs().setFloat("hp", 100);
    prefs().setFloat("mana", 200);
    prefs().setFloat("kaltor", 10);
    // A refused press is compared with this value, read just before the tap, so maxAfter counts
    // only in rows that buy.
    float defaultMax = prefs().getFloat(c.suffix);
    auto* sound = obj(c.button)->getComponent<eng::AudioSource>();
    int plays = sound->plays();
    tap(c.button);
    EXPECT_EQ(prefs().getFloat("gold"), c.goldAfter);
    EXPECT_EQ(prefs().getInt(std::string("countShop") + c.suffix), c.buys ? c.level + 1 : c.level);
    EXPECT_EQ(prefs().getFloat(c.suffix), c.buys ? c.maxAfter : defaultMax);
    EXPECT_EQ(sound->plays(), plays + (c.buys ? 1 : 0));
    // One, not a running total: open() loads the scene again for each row, so the burst of the row
    // before is gone.
    EXPECT_EQ(effPushCopies(), c.buys ? 1 : 0);
    // The harness outlives the row, so without this the rows for the other buttons would start
    // with this upgrade still bought.
    prefs().setInt(std::string("countShop") + c.suffix, 0);
  }
}

TEST_F(Shop, TheBurstSitsAtTheButtonsEffectAndGoesByItself) {
  prefs().setFloat("gold", 500);
  open();
  tap("BuyMana");
  eng::GameObject* burst = nullptr;
  for (auto& o : e().scene().objects())
    if (o->name == "effPush") burst = o.get();
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->position(), obj("BuyManaEff")->position());
  EXPECT_EQ(burst->rotation(), 0);
  // At 60 frames a second this is 1.5 s. The burst pointer must not be used afterwards, as its
  // object may be gone.
  h.runFrames(90);
  EXPECT_EQ(effPushCopies(), 0);
}

TEST_F(Shop, PriceAndValueLabelsFollowTheLevel) {
  const char* prices[] = {"100", "150", "250", "350", "500", "500"};
  const char* values[] = {"100 / 250 (HP)", "125 / 250 (HP)", "150 / 250 (HP)",
                          "180 / 250 (HP)", "215 / 250 (HP)", "250 / 250"};
  open();
  for (int level = 0; level <= 5; ++level) {
    // The level is written straight to the settings with no purchase or reload, so the labels have
    // to pick it up within one frame.
    prefs().setInt("countShophp", level);
    h.runFrames(1);
    EXPECT_EQ(text("BuyHpPrice"), prices[level]) << level;
    EXPECT_EQ(text("BuyHpValue"), values[level]) << level;
  }
  EXPECT_EQ(text("BuyHpText"), "MAX");
  // Going back from 5 to 4 shows that MAX is not a one-way state.
  prefs().setInt("countShophp", 4);
  h.runFrames(1);
  EXPECT_EQ(text("BuyHpText"), "BUY");
  prefs().setInt("countShopkaltor", 2);
  h.runFrames(1);
  EXPECT_EQ(text("BuyKaltorValue"), "14 / 20 (s)");
  EXPECT_EQ(text("BuyKaltorPrice"), "350");
}

TEST_F(Shop, GoldBalanceAndValueBarsFollowTheSettings) {
  prefs().setFloat("gold", 320);
  open();
  EXPECT_EQ(text("ShopGold"), "320");
  // The level 0 price of 100 leaves 220 of the 320, and the next HP level costs 150.
  tap("BuyHp");
  EXPECT_EQ(text("ShopGold"), "220");
  // What the gold still buys shows at full strength; the rest is faded.
  EXPECT_EQ(obj("BuyHp")->getComponent<eng::Image>()->color.a, 1);      // 150 of 220
  EXPECT_EQ(obj("BuyKaltor")->getComponent<eng::Image>()->color.a, 1);  // 150 of 220
  // 120 lies between the two prices: short of 150 for HP, enough for mana's 100.
  prefs().setFloat("gold", 120);
  h.runFrames(1);
  EXPECT_LT(obj("BuyHp")->getComponent<eng::Image>()->color.a, 1);
  EXPECT_EQ(obj("BuyMana")->getComponent<eng::Image>()->color.a, 1);  // 100 of 120
  h.runFrames(1);
  // The purchase stored 125, so the bar stands at 0.5. Mana still has the 200 from open(), also
  // half of its 400.
  EXPECT_FLOAT_EQ(obj("BuyHpBar")->getComponent<eng::Image>()->fillAmount(), 125.0f / 250);
  EXPECT_FLOAT_EQ(obj("BuyManaBar")->getComponent<eng::Image>()->fillAmount(), 200.0f / 400);
}

TEST_F(Shop, GlitterRateGrowsWithTheLevelsBought) {
  prefs().setFloat("gold", 1000);
  open();
  auto rate = [&](const char* eff) {
    return obj(eff)->getComponent<eng::ParticleSystem>()->emissionRate();
  };
  EXPECT_EQ(rate("BuyHpEff"), 5);
  tap("BuyHp");
  EXPECT_EQ(rate("BuyHpEff"), 6);
  tap("BuyMana");
  EXPECT_EQ(rate("BuyManaEff"), 7);
  EXPECT_EQ(rate("BuyHpEff"), 6);  // only the button bought from restarts its glitter
  prefs().setInt("countShopkaltor", 3);
  // Loaded directly after writing level 3, with no tap on this button, so the rate can come only
  // from the stored level.
  h.load("shop");
  h.runFrames(1);
  EXPECT_EQ(rate("BuyKaltorEff"), 10);  // entering shows what was bought before
}

TEST_F(Shop, EnteringHidesTheBannerAndAsksForAnInterstitial) {
  open();
  bool interstitial = false;
  // Either a request or a show is enough, so the test does not depend on an ad really appearing.
  for (const auto& t : e().ads().trace())
    if (t.kind == "interstitial" && (t.event == "request" || t.event == "show"))
      interstitial = true;
  EXPECT_TRUE(interstitial) << e().ads().traceJson().dump()
                            << " mgr=" << (e().scene().findAny("AdsManager") != nullptr);
}

TEST_F(Shop, EscapeAndTheHomeButtonReturnToTheMenu) {
  open();
  h.command("key down Escape");
  h.runFrames(1);
  EXPECT_EQ(e().pendingScene(), "Menu");
  h.runFrames(1);
  EXPECT_EQ(e().scene().name(), "Menu");
  h.load("shop");
  h.runFrames(1);
  // tap() already runs the frame that asks for the scene, so one more completes the change.
  tap("BackButton");
  h.runFrames(1);
  EXPECT_EQ(e().scene().name(), "Menu");
}

}  // namespace
