// The first run teaches the stick, the attacks and the shield, each hint gone once used; no
// later run shows them.
#include <gtest/gtest.h>

#include "core_play_fixture.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace {

using coretest::PlayRun;
using game::PlayerControl;

bool shown(PlayRun& r, const char* name) {
  auto* o = r.scene().findAny(name);
  return o && o->activeInHierarchy();
}

TEST(FirstRunHints, EachHintGoesOnceUsedAndLaterRunsShowNone) {
  PlayRun r;
  for (const char* n : {"HintStick", "HintAttack", "HintShield"}) EXPECT_TRUE(shown(r, n)) << n;
  r.cmd("drag Joystick 0 40 5");
  r.frames(8);
  EXPECT_FALSE(shown(r, "HintStick"));
  EXPECT_TRUE(shown(r, "HintAttack"));
  r.cmd("release Joystick");
  r.tap("Skill1Button");
  r.frames(1);
  EXPECT_FALSE(shown(r, "HintAttack"));
  EXPECT_TRUE(shown(r, "HintShield"));
  EXPECT_EQ(eng::prefs().getInt(game::saved::hintsDone), 0);
  r.cmd("press DeffenceButton");
  r.frames(3);
  EXPECT_FALSE(shown(r, "HintShield"));
  EXPECT_EQ(eng::prefs().getInt(game::saved::hintsDone), 1);
  // The next run: nothing to learn.
  r.cmd("release DeffenceButton");
  r.h.load("play");
  r.frames(2);
  for (const char* n : {"HintStick", "HintAttack", "HintShield"}) EXPECT_FALSE(shown(r, n)) << n;
}

TEST(FirstRunHints, AFirstRunThatEndsUntaughtStillCountsAsTheFirst) {
  PlayRun r;
  EXPECT_TRUE(shown(r, "HintStick"));
  game::world().run.heart = 0;
  r.frames(2);
  EXPECT_EQ(eng::prefs().getInt(game::saved::hintsDone), 1);
  r.h.load("play");
  r.frames(2);
  EXPECT_FALSE(shown(r, "HintStick"));
}

}  // namespace
