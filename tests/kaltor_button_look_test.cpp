// The transformation button tells the player what it is doing: the seconds of its recharge
// (the first one starts with the run), the seconds of the powered mode left, a pulse once it
// can be pressed; and every attack button shows the mana it takes.
#include "presentation/kaltor_button_look.h"

#include <gtest/gtest.h>

#include "core_play_fixture.h"
#include "state/world.h"

namespace {

using coretest::PlayRun;
using game::PlayerControl;

struct LookRun : PlayRun {
  eng::GameObject* base() { return scene().findAny("KaltorButtonBase"); }
  std::string count() {
    return scene().findAny("KaltorCountdown")->getComponent<eng::Label>()->text;
  }
  float scale() { return base()->localScale.x; }
  // The largest size of the button over a second.
  float widest() {
    float m = 0;
    for (int i = 0; i < 60; ++i) {
      frames(1);
      m = std::max(m, scale());
    }
    return m;
  }
};

TEST(KaltorButtonLook, CountsTheRechargeFromTheStartThenPulsesWhenItCanBePressed) {
  LookRun r;
  struct Step {
    double at;  // seconds into the run
    const char* text;
  };
  // The cover starts the run full: the first transformation is 30 seconds away.
  const Step steps[] = {{0.05, "30"}, {0.6, "30"}, {1.1, "29"}, {10.1, "20"}, {29.1, "1"}};
  double now = 1.0 / 60;
  for (const Step& s : steps) {
    r.seconds(s.at - now);
    now = s.at;
    EXPECT_EQ(r.count(), s.text) << "at " << s.at << " s";
    EXPECT_FLOAT_EQ(r.scale(), 1);  // no pulse while it cannot be pressed
  }
  r.seconds(1.0);
  EXPECT_EQ(r.count(), "");
  EXPECT_GT(r.widest(), 1.05f);
  // Ready but short of mana: the tap would do nothing, so no pulse.
  game::world().run.mana = 80;  // 3 a second: still short after the second looked at
  r.frames(1);
  EXPECT_FLOAT_EQ(r.widest(), 1);
  game::world().run.mana = 150;
  r.tap("KaltorButton");
  ASSERT_EQ(r.pc()._kal, PlayerControl::kaltor::kaltor);
  EXPECT_FLOAT_EQ(r.scale(), 1);
  EXPECT_EQ(r.count(), "10");  // the powered mode's seconds left
  r.seconds(4.5);
  EXPECT_EQ(r.count(), "6");
  r.seconds(5.6);
  ASSERT_EQ(r.pc()._kal, PlayerControl::kaltor::nor);
  EXPECT_EQ(r.count(), "30");  // and the recharge again
}

TEST(KaltorButtonLook, EveryAttackButtonShowsWhatItCosts) {
  LookRun r;
  const std::pair<const char*, const char*> costs[] = {{"Skill1ButtonCost", "8"},
                                                       {"Skill2ButtonCost", "35"},
                                                       {"SkillVexaButtonCost", "60"},
                                                       {"SkillUltimateButtonCost", "100"},
                                                       {"KaltorButtonBaseCost", "90"}};
  for (const auto& [name, text] : costs) {
    auto* o = r.scene().findAny(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->getComponent<eng::Label>()->text, text) << name;
    EXPECT_FALSE(o->getComponent<eng::Label>()->raycastTarget) << name;  // taps go to the button
  }
}

}  // namespace
