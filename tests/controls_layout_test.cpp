// The in-run controls leave the threats in sight: nothing opaque lies over the lanes where
// opponents enter or where the boss hops, and every control is still big enough for a thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "core_play_fixture.h"
#include "engine/objects/camera.h"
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

namespace {

// Something flying under the button row fades the row (and the cost plates) nearly out until it
// has passed; the stick, with nothing over it, stays as it was.
TEST(ControlsLayout, TheRowFadesWhileAThreatIsUnderItAndComesBack) {
  PlayRun r;
  auto alpha = [&](const char* name) {
    return r.scene().findAny(name)->getComponent<eng::CanvasGroup>()->alpha;
  };
  const float row = alpha("ButtonRow"), costs = alpha("CostRow"), stick = alpha("Joystick");
  EXPECT_GT(row, 0.5f);
  // An opponent drawn over the shield button's place.
  eng::Camera* cam = eng::Camera::main();
  ASSERT_TRUE(cam);
  const eng::Vec2 at =
      r.scene().findAny("DeffenceButton")->getComponent<eng::Image>()->screenCenter();
  const eng::Vec3 world = cam->screenToWorldPoint({at.x, at.y, 0});
  eng::GameObject* e = r.enemyAt({world.x, world.y, 0}, 0);
  e->addComponent<eng::SpriteRenderer>("enemy1", eng::Vec2{1, 1}, "Enemy", 0);
  r.frames(20);
  EXPECT_LT(alpha("ButtonRow"), 0.25f);
  EXPECT_LT(alpha("CostRow"), 0.25f);
  EXPECT_FLOAT_EQ(alpha("Joystick"), stick);
  // The buttons still answer while faded.
  EXPECT_TRUE(r.scene().findAny("Skill1Button")->getComponent<eng::Button>()->interactable);
  r.scene().destroy(e);
  r.frames(20);
  EXPECT_FLOAT_EQ(alpha("ButtonRow"), row);
  EXPECT_FLOAT_EQ(alpha("CostRow"), costs);
}

}  // namespace
