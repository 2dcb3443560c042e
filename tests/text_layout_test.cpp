// Text a player reads: big enough in a run, the cost figures in contrast with what is behind
// them, no caption across a panel's border and no picture drawn over a label. Measured on the
// boxes of the real scenes' labels, panels and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/harness.h"
#include "engine/objects/engine.h"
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

struct PlayScene {
  app::Harness h{noAds()};
  PlayScene() {
    auto& st = h.engine().settings();
    st.setFloat("hp", 100);
    st.setFloat("mana", 200);
    st.setFloat("kaltor", 10);
    h.load("play");
    h.engine().rendering().requestFrame();
    h.runFrames(30);
  }
  eng::GameObject* find(const char* n) { return h.engine().scene().findAny(n); }
  std::vector<eng::UIElement*> drawn() {
    std::vector<eng::UIElement*> out;
    for (eng::UIElement* e : h.engine().events().drawList())
      if (visible(e) && e->canvas() && e->canvas()->space == eng::CanvasSpace::Pixels)
        out.push_back(e);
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
  const eng::Rect border = panel->getComponent<eng::Image>()->screenRect();
  int checked = 0;
  for (eng::UIElement* e : r.drawn()) {
    auto* l = dynamic_cast<eng::Label*>(e);
    if (!l || !isUnder(l->gameObject(), panel)) continue;
    const eng::Rect t = textBox(*l);
    const bool in = inside(t, border, 14), out = !overlaps(t, border);
    EXPECT_TRUE(in || out) << l->gameObject()->name << " (\"" << l->text
                           << "\") lies across the panel's border";
    EXPECT_GE(l->fontSize * std::fabs(l->gameObject()->lossyScale().y), 24 - 1e-3)
        << l->gameObject()->name;
    ++checked;
  }
  EXPECT_GE(checked, 10);
  r.noPictureOverALabel(panel);
}

}  // namespace
