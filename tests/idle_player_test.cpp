// No safe spot: a player who pushes the stick once to an edge of the view and then puts the
// phone down is reached there by what the lanes bring, well within two minutes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/world.h"

namespace {

using game::PlayerControl;

struct IdleCase {
  const char* edge;
  int dy;  // screen pixels the stick is pushed (up positive)
  uint64_t seed;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << c.edge << " seed " << c.seed;
}

class IdlePlayer : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdlePlayer, IsHitWithinTwoMinutesAtTheEdgeItWasPushedTo) {
  const IdleCase c = GetParam();
  auto cfg = app::Harness::testConfig();
  cfg.seed = c.seed;
  app::Harness h(cfg);
  auto& s = h.engine().settings();
  s.setFloat("hp", 100);
  s.setFloat("mana", 200);
  s.setFloat("kaltor", 10);
  h.load("play");
  h.runFrames(1);
  // Two seconds of the stick held hard towards the edge, then the finger goes.
  h.command("drag Joystick 0 " + std::to_string(c.dy) + " 10");
  h.runFrames(120);
  h.command("release Joystick");
  h.runFrames(2);
  const eng::GameObject* hero = h.engine().scene().find("Hero");
  ASSERT_TRUE(hero);
  const float y = hero->position().y;
  const PlayerControl* pc = hero->getComponent<PlayerControl>();
  const eng::Rect view = pc->viewRect();
  const float half = pc->size().y / 2;
  // It really is at the edge: the stick took it as far as the hero may go.
  EXPECT_NEAR(y, c.dy > 0 ? view.y + view.h - half : view.y + half, 1e-3) << c.edge;
  const float full = game::world().run.heart;
  long frames = 0;
  while (game::world().run.heart >= full && frames < 120 * 60 && !h.ended()) {
    h.runFrames(1);
    ++frames;
  }
  EXPECT_LT(game::world().run.heart, full)
      << c.edge << " seed " << c.seed << ": untouched for " << frames / 60 << " s";
  EXPECT_NEAR(h.engine().scene().find("Hero") ? h.engine().scene().find("Hero")->position().y : y,
              y, 1e-3);  // and it stayed there
}

INSTANTIATE_TEST_SUITE_P(Edges, IdlePlayer,
                         ::testing::Values(IdleCase{"top", 90, 1}, IdleCase{"top", 90, 2},
                                           IdleCase{"top", 90, 3}, IdleCase{"bottom", -90, 1},
                                           IdleCase{"bottom", -90, 2}),
                         [](const ::testing::TestParamInfo<IdleCase>& i) {
                           return std::string(i.param.edge) + "_seed" +
                                  std::to_string(i.param.seed);
                         });

}  // namespace
