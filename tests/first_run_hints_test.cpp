// The first run teaches the stick, the attacks and the shield one at a time, each hint pointing
// at its own control and gone once that control was used; no later run shows them.
#include <gtest/gtest.h>

#include <string>

#include "core_play_fixture.h"
#include "engine/ui/ui.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace {

using coretest::PlayRun;

bool shown(PlayRun& r, const char* name) {
  auto* o = r.scene().findAny(name);
  return o && o->activeInHierarchy();
}
// Which of the three hints are up, as "S", "A", "H" in that order ("" for none).
std::string up(PlayRun& r) {
  std::string s;
  if (shown(r, "HintStick")) s += 'S';
  if (shown(r, "HintAttack")) s += 'A';
  if (shown(r, "HintShield")) s += 'H';
  return s;
}
eng::Rect box(PlayRun& r, const std::string& name) {
  auto* o = r.scene().findAny(name);
  EXPECT_NE(o, nullptr) << name;
  auto* img = o ? o->getComponent<eng::Image>() : nullptr;
  EXPECT_NE(img, nullptr) << name;
  return img ? img->screenRect() : eng::Rect{};
}
bool overlaps(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(FirstRunHints, OneHintAtATimeEachGoneOnceUsedAndLaterRunsShowNone) {
  PlayRun r;
  EXPECT_EQ(up(r), "S");
  r.cmd("drag Joystick 0 40 5");
  r.frames(8);
  EXPECT_EQ(up(r), "A");
  r.cmd("release Joystick");
  r.tap("Skill1Button");
  r.frames(1);
  EXPECT_EQ(up(r), "H");
  EXPECT_EQ(eng::prefs().getInt(game::saved::hintsDone), 0);
  r.cmd("press DeffenceButton");
  r.frames(3);
  EXPECT_EQ(up(r), "");
  EXPECT_EQ(eng::prefs().getInt(game::saved::hintsDone), 1);
  // The next run: nothing to learn.
  r.cmd("release DeffenceButton");
  r.h.load("play");
  r.frames(2);
  EXPECT_EQ(up(r), "");
}

TEST(FirstRunHints, AControlUsedBeforeItsTurnIsNotTaughtAgain) {
  PlayRun r;
  r.tap("Skill2Button");  // any attack counts
  r.frames(1);
  EXPECT_EQ(up(r), "S");
  r.cmd("drag Joystick 40 0 5");
  r.frames(8);
  EXPECT_EQ(up(r), "H");
}

TEST(FirstRunHints, EachPointsAtItsOwnControlAndAtNoOther) {
  PlayRun r;
  const char* controls[] = {"JoystickBase", "Skill1Button", "DeffenceButton"};
  struct Hint {
    const char* name;
    const char* pointer;
    const char* use;  // the commands that move on to the next hint
  } hints[] = {{"HintStick", "HintStickRing", "drag Joystick 0 40 5"},
               {"HintAttack", "HintAttackArrow", "tap Skill1Button"},
               {"HintShield", "HintShieldArrow", "press DeffenceButton"}};
  for (int h = 0; h < 3; ++h) {
    ASSERT_TRUE(shown(r, hints[h].name)) << up(r);
    for (int bob = 0; bob < 40; bob += 7) {  // wherever its motion has taken it
      r.frames(7);
      const eng::Rect p = box(r, hints[h].pointer);
      const float px = p.x + p.w / 2, py = p.y + p.h / 2;
      for (int c = 0; c < 3; ++c) {
        const eng::Rect b = box(r, controls[c]);
        const bool above = px >= b.x && px <= b.x + b.w && p.y >= b.y + b.h - 1 &&
                           p.y <= b.y + b.h + 40;  // in its column, just over it
        if (c == h && h == 0) {
          // A ring round the stick: centred on it, and wider.
          EXPECT_NEAR(px, b.x + b.w / 2, 2);
          EXPECT_NEAR(py, b.y + b.h / 2, 2);
          EXPECT_GT(p.w, b.w);
        } else if (c == h) {
          EXPECT_TRUE(above) << hints[h].name << " does not point at " << controls[c];
          EXPECT_NEAR(px, b.x + b.w / 2, 2) << hints[h].name;
        } else {
          EXPECT_FALSE(above) << hints[h].name << " points at " << controls[c] << " too";
          if (h > 0) {
            EXPECT_FALSE(overlaps(p, b)) << hints[h].name << " over " << controls[c];
          }
        }
      }
      // Its line stands over the pointer, not across it.
      auto* text = r.scene().findAny(std::string(hints[h].name) + "Text");
      ASSERT_NE(text, nullptr);
      EXPECT_GE(text->getComponent<eng::Label>()->screenRect().y, p.y + p.h - 1) << hints[h].name;
    }
    r.cmd(hints[h].use);
    r.frames(8);
    if (h == 0) r.cmd("release Joystick");
  }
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
