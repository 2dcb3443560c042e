// Text a player reads: big enough in a run, the cost figures in contrast with what is behind
// them, no caption across a panel's border and no picture drawn over a label. Measured on the
// boxes of the real scenes' labels, panels and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/world.h"

namespace {

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const eng::Rect& a, const eng::Rect& b, float inset) {
  return a.x >= b.x + inset && a.y >= b.y + inset && a.x + a.w <= b.x + b.w - inset &&
         a.y + a.h <= b.y + b.h - inset;
}
bool isUnder(const eng::GameObject* o, const eng::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
bool visible(const eng::UIElement* e) {
  if (!e->gameObject()->activeInHierarchy() || e->groupAlpha() <= 0.05f) return false;
  if (auto* l = dynamic_cast<const eng::Label*>(e)) return !l->text.empty() && l->color.a > 0.05f;
  if (auto* i = dynamic_cast<const eng::Image*>(e)) return i->color.a > 0.05f;
  return false;
}

// Where a label's text is drawn, in screen pixels.
eng::Rect textBox(const eng::Label& l) {
  const eng::Rect box = l.screenRect();
  const float px = l.fontSize * std::fabs(l.gameObject()->lossyScale().y);
  eng::Vec2 size{px * 0.6f * static_cast<float>(l.text.size()), px};
  if (auto* r = eng::E().rendering().renderer()) size = r->measureText(l.text, px, l.bold);
  float x = box.x + (box.w - size.x) / 2;
  if (l.align == eng::Align::Left) x = box.x;
  if (l.align == eng::Align::Right) x = box.x + box.w - size.x;
  return {x, box.y + (box.h - size.y) / 2, size.x, size.y};
}

float luminance(eng::Color c) {
  auto lin = [](float v) {
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
eng::Color over(eng::Color top, eng::Color under) {
  const float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
          top.b * a + under.b * (1 - a), 1};
}
float contrast(eng::Color a, eng::Color b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

eng::EngineConfig noAds() {
  auto c = app::Harness::testConfig();
  c.adFill = 0;  // no full screen ad over the panels
  return c;
}

// Where a world sprite is drawn, in screen pixels.
eng::Rect spriteBox(const eng::SpriteRenderer& r) {
  const eng::Camera* cam = eng::Camera::main();
  const eng::Vec3 p = r.gameObject()->position();
  const eng::Vec3 k = r.gameObject()->lossyScale();
  const float hw = r.size.x * std::fabs(k.x) / 2, hh = r.size.y * std::fabs(k.y) / 2;
  const eng::Vec3 a = cam->worldToScreenPoint({p.x - hw, p.y - hh, 0});
  const eng::Vec3 b = cam->worldToScreenPoint({p.x + hw, p.y + hh, 0});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// A scene as the player meets it, its art drawn.
struct SceneView {
  app::Harness h{noAds()};
  explicit SceneView(const char* scene, long frames = 30) {
    auto& st = h.engine().settings();
    st.setFloat("hp", 100);
    st.setFloat("mana", 200);
    st.setFloat("kaltor", 10);
    st.setInt("gdprok", 1);
    st.setInt("howtoSeen", 1);
    h.load(scene);
    h.engine().rendering().requestFrame();
    h.runFrames(frames);
  }
  eng::GameObject* find(const char* n) { return h.engine().scene().findAny(n); }
  std::vector<eng::UIElement*> drawn() {
    std::vector<eng::UIElement*> out;
    for (eng::UIElement* e : h.engine().events().drawList())
      if (visible(e) && e->canvas() && e->canvas()->space == eng::CanvasSpace::Pixels)
        out.push_back(e);
    return out;
  }
  std::vector<eng::Label*> labels(const eng::GameObject* within) {
    std::vector<eng::Label*> out;
    for (eng::UIElement* e : drawn())
      if (auto* l = dynamic_cast<eng::Label*>(e); l && isUnder(l->gameObject(), within))
        out.push_back(l);
    return out;
  }
  // No picture drawn after a label (so over it) covers its text, unless it is the label's own
  // backing (an ancestor) or sits under the label's object.
  void noPictureOverALabel(const eng::GameObject* within) {
    auto list = drawn();
    for (size_t i = 0; i < list.size(); ++i) {
      auto* l = dynamic_cast<eng::Label*>(list[i]);
      if (!l || !isUnder(l->gameObject(), within)) continue;
      const eng::Rect t = textBox(*l);
      for (size_t j = i + 1; j < list.size(); ++j) {
        auto* img = dynamic_cast<eng::Image*>(list[j]);
        if (!img || img->color.a * img->groupAlpha() < 0.3f) continue;
        if (isUnder(l->gameObject(), img->gameObject())) continue;
        EXPECT_FALSE(overlaps(t, img->screenRect()))
            << img->gameObject()->name << " is drawn over the label " << l->gameObject()->name
            << " (\"" << l->text << "\")";
      }
    }
  }
  // No sprite of the world that stays where it is (the backdrop aside) lies across a label's
  // text: drawn over it, it hides the text; under it, the text is lost in the picture.
  void noSpriteAcrossALabel(const eng::GameObject* within) {
    for (eng::Label* l : labels(within)) {
      const eng::Rect t = textBox(*l);
      for (const auto& o : h.engine().scene().objects()) {
        if (!o->activeInHierarchy() || o->getComponent<eng::Rigidbody2D>()) continue;
        auto* r = o->getComponent<eng::SpriteRenderer>();
        if (!r || r->sortingLayer == "Background" || r->color.a < 0.3f) continue;
        EXPECT_FALSE(overlaps(t, spriteBox(*r)))
            << o->name << " lies across the label " << l->gameObject()->name << " (\"" << l->text
            << "\")";
      }
    }
  }
  // Every label's text lies on the screen.
  void onScreen(const eng::GameObject* within) {
    const eng::Rect screen{0, 0, 1280, 720};
    for (eng::Label* l : labels(within))
      EXPECT_TRUE(inside(textBox(*l), screen, 0))
          << l->gameObject()->name << " (\"" << l->text
          << "\") runs off the screen: " << textBox(*l).x << "," << textBox(*l).y << " "
          << textBox(*l).w << "x" << textBox(*l).h;
  }
};
struct PlayScene : SceneView {
  PlayScene() : SceneView("play") {}
};

TEST(TextLayout, EverythingReadDuringARunIsAtLeast28PxAndNoPictureCoversIt) {
  PlayScene r;
  int labels = 0;
  for (eng::UIElement* e : r.drawn()) {
    auto* l = dynamic_cast<eng::Label*>(e);
    if (!l) continue;
    ++labels;
    EXPECT_GE(l->fontSize * std::fabs(l->gameObject()->lossyScale().y), 28 - 1e-3)
        << l->gameObject()->name << " \"" << l->text << "\"";
  }
  EXPECT_GE(labels, 8);  // costs, hints, distance, gold, the transformation's countdown
  r.noPictureOverALabel(r.find("Canvas"));
  r.onScreen(r.find("Canvas"));
}

TEST(TextLayout, CostFiguresStandOutFromTheirPlatesOverAnySky) {
  PlayScene r;
  int costs = 0;
  for (const char* name :
       {"Skill1ButtonCost", "Skill2ButtonCost", "SkillVexaButtonCost", "SkillUltimateButtonCost",
        "KaltorButtonBaseCost", "DeffenceButtonCost"}) {
    auto* o = r.find(name);
    ASSERT_NE(o, nullptr) << name;
    auto* l = o->getComponent<eng::Label>();
    auto* plate = o->parent()->getComponent<eng::Image>();
    ASSERT_NE(plate, nullptr) << name;
    EXPECT_TRUE(inside(textBox(*l), plate->screenRect(), 0)) << name << " runs off its plate";
    for (eng::Color sky :
         {eng::Color{1, 1, 1, 1}, eng::Color{0, 0, 0, 1}, eng::Color{0.55f, 0.6f, 0.9f, 1}}) {
      const eng::Color back = over(plate->color, sky);
      EXPECT_GE(contrast(l->color, back), 4.5f) << name;
    }
    ++costs;
  }
  EXPECT_EQ(costs, 6);
}

TEST(TextLayout, NoCaptionOfTheGameOverPanelCrossesItsBorder) {
  PlayScene r;
  game::world().run.heart = 0;
  r.h.runFrames(120);  // the panel's labels have popped in
  eng::GameObject* panel = r.find("PanelOver");
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  // The line saying where the replay went (here: that it could not go anywhere).
  ASSERT_TRUE(r.h.command("tap SaveReplayButton"));
  r.h.runFrames(2);
  ASSERT_TRUE(r.find("OverSavedNote")->activeInHierarchy());
  const eng::Rect border = panel->getComponent<eng::Image>()->screenRect();
  int checked = 0;
  for (eng::UIElement* e : r.drawn()) {
    auto* l = dynamic_cast<eng::Label*>(e);
    if (!l || !isUnder(l->gameObject(), panel)) continue;
    const eng::Rect t = textBox(*l);
    const bool in = inside(t, border, 14), out = !overlaps(t, border);
    EXPECT_TRUE(in || out) << l->gameObject()->name << " (\"" << l->text
                           << "\") lies across the panel's border";
    EXPECT_GE(l->fontSize * std::fabs(l->gameObject()->lossyScale().y), 28 - 1e-3)
        << l->gameObject()->name;
    ++checked;
  }
  EXPECT_GE(checked, 11);
  r.noPictureOverALabel(panel);
  r.onScreen(panel);
}

TEST(TextLayout, OnTheMenuNoPictureOrToyCoversALabel) {
  SceneView m("Menu", 240);  // the entrance is over
  eng::GameObject* canvas = m.find("Canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_GE(m.labels(canvas).size(), 2u);  // the gold and the best distance
  ASSERT_NE(m.find("MenuBest"), nullptr);
  EXPECT_FALSE(m.find("MenuBest")->getComponent<eng::Label>()->text.empty());
  m.noPictureOverALabel(canvas);
  m.noSpriteAcrossALabel(canvas);
  m.onScreen(canvas);
}

TEST(TextLayout, TheHowToIsThreePictureCardsReadableOnAPhone) {
  SceneView m("Menu", 240);
  eng::GameObject* how = m.find("TutorialPanel");
  ASSERT_NE(how, nullptr);
  how->setActive(true);
  m.h.runFrames(60);  // its opening tween is over
  const eng::Rect border = how->getComponent<eng::Image>()->screenRect();
  int cards = 0;
  for (const char* name : {"HowSteer", "HowTap", "HowHold"}) {
    eng::GameObject* card = m.find(name);
    ASSERT_TRUE(card && card->activeInHierarchy()) << name;
    const eng::Rect face = card->getComponent<eng::Image>()->screenRect();
    EXPECT_TRUE(inside(face, border, 14)) << name;
    // A picture of the control, and the word and line that say what to do with it.
    int pictures = 0, lines = 0;
    for (eng::Image* img : card->getComponentsInChildren<eng::Image>(false))
      if (img->gameObject() != card) {
        ++pictures;
        EXPECT_TRUE(inside(img->screenRect(), face, 8)) << img->gameObject()->name;
      }
    for (eng::Label* l : m.labels(card)) {
      ++lines;
      EXPECT_TRUE(inside(textBox(*l), face, 10))
          << l->gameObject()->name << " (\"" << l->text << "\") runs off its card";
    }
    EXPECT_GE(pictures, 2) << name;
    EXPECT_EQ(lines, 2) << name;
    ++cards;
  }
  EXPECT_EQ(cards, 3);
  int labels = 0;
  for (eng::Label* l : m.labels(how)) {
    ++labels;
    EXPECT_GE(l->fontSize * std::fabs(l->gameObject()->lossyScale().y), 28 - 1e-3)
        << l->gameObject()->name << " \"" << l->text << "\"";
    EXPECT_TRUE(inside(textBox(*l), border, 14))
        << l->gameObject()->name << " (\"" << l->text << "\") lies across the panel's border";
  }
  EXPECT_EQ(labels, 2 + 3 * 2);  // the title, the line under the cards and the cards' own
  m.noPictureOverALabel(how);
  m.onScreen(how);
}

TEST(TextLayout, TheRecordsAndAchievementsKeepTheirTextInside) {
  for (const char* name : {"RecordsPanel", "AchievementsPanel"}) {
    SceneView m("Menu", 240);
    eng::GameObject* panel = m.find(name);
    ASSERT_NE(panel, nullptr) << name;
    panel->setActive(true);
    m.h.runFrames(60);  // its opening tween is over
    const eng::Rect border = panel->getComponent<eng::Image>()->screenRect();
    int checked = 0;
    for (eng::Label* l : m.labels(panel)) {
      const eng::Rect t = textBox(*l);
      EXPECT_TRUE(inside(t, border, 14) || !overlaps(t, border))
          << name << ": " << l->gameObject()->name << " (\"" << l->text
          << "\") lies across the panel's border";
      ++checked;
    }
    EXPECT_GE(checked, 6) << name;
    m.noPictureOverALabel(panel);
    m.onScreen(panel);
  }
}

}  // namespace
