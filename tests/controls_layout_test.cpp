// The in-run controls leave the threats in sight: nothing opaque lies over the lanes where
// opponents enter or where the boss hops, and every control is still big enough for a thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "core_play_fixture.h"
#include "presentation/buttonsprcontrol.h"

namespace {

using coretest::PlayRun;

// Screen pixels (1280x720, origin bottom-left) the threats are drawn over.
struct Zone {
  const char* what;
  eng::Rect r;
};
const Zone kZones[] = {
    // Lane heights 1.5, -0.3, -2.1 at 100 px a unit; opponents up to 1.3 units tall enter there.
    {"top lane entry", {850, 445, 430, 130}},
    {"middle lane entry", {850, 265, 430, 130}},
    {"bottom lane entry", {850, 85, 430, 130}},
    // The boss, 2.2 units across, hops between the lanes at x 3.9..6.0.
    {"boss range", {920, 40, 350, 580}},
};

std::vector<eng::GameObject*> under(eng::GameObject* root) {
  std::vector<eng::GameObject*> out, stack{root};
  while (!stack.empty()) {
    eng::GameObject* o = stack.back();
    stack.pop_back();
    out.push_back(o);
    for (eng::GameObject* k : o->children()) stack.push_back(k);
  }
  return out;
}

TEST(ControlsLayout, NothingOpaqueCoversTheLanesEntryOrTheBossAndEveryTargetIsThumbSized) {
  PlayRun r;
  eng::GameObject* panel = r.scene().findAny("PanelPlay");
  ASSERT_TRUE(panel);
  int targets = 0;
  for (eng::GameObject* o : under(panel)) {
    if (!o->activeInHierarchy()) continue;
    auto* img = o->getComponent<eng::Image>();
    if (!img) continue;
    const eng::Rect rc = img->screenRect();
    if (o->getComponent<eng::Button>() || o->name == "DeffenceButton" || o->name == "Joystick") {
      ++targets;
      EXPECT_GE(rc.w, 90) << o->name;
      EXPECT_GE(rc.h, 90) << o->name;
    }
    // At the most opaque it can be: a skill button with mana to spare is at full alpha.
    const float own = o->getComponent<game::buttonsprcontrol>() ? 1.0f : img->color.a;
    if (own * img->groupAlpha() < app::AutoPlayer::kOpaque) continue;
    for (const Zone& z : kZones) {
      const bool overlaps = rc.x < z.r.x + z.r.w && z.r.x < rc.x + rc.w && rc.y < z.r.y + z.r.h &&
                            z.r.y < rc.y + rc.h;
      EXPECT_FALSE(overlaps) << o->name << " is opaque over the " << z.what;
    }
  }
  // The stick, four attacks, the transformation and the shield.
  EXPECT_EQ(targets, 7);
}

}  // namespace
