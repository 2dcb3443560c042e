// The art catalogue: every sprite name the scenes use is registered at its size and paints
// something; every sound is registered and audible; the hero skeleton has its animations and
// poses that stay together. With HERORUN_ART_SHEET=<dir> the tests also write contact sheets
// (sprites on the dusk background, hero frames) for a person to look at.
#include "art/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace {

// One expected sprite: its registered name and its size in pixels. The size is compared with the
// renderer's and is also the base for scaling in the checks and on the sheets.
struct Entry {
  const char* name;
  int w, h;
};

// The sprite catalogue the scene files draw from.
const std::vector<Entry> kWorld = {
    {"enemy1", 96, 96},       {"enemy2", 110, 110},       {"enemy3", 130, 130},
    {"boss1a", 220, 220},     {"boss1b", 220, 220},       {"boss1c", 220, 220},
    {"bosspic1a", 400, 300},  {"bosspic1b", 400, 300},    {"bosspic1c", 400, 300},
    {"ufo1", 160, 90},        {"skilufo", 48, 48},        {"norskill1", 64, 32},
    {"kaltorskill1", 80, 40}, {"norskill2", 48, 24},      {"kaltorskill2", 48, 24},
    {"norskill3", 900, 80},   {"kaltorskill3", 900, 110}, {"Naga", 300, 150},
    {"effS", 220, 220},       {"tele", 160, 160},         {"coin", 40, 40},
    {"coinsbig", 90, 90},     {"daumau", 50, 50},         {"daumana", 50, 50},
    {"dau", 56, 56},          {"spark", 64, 64},          {"ring", 128, 128},
    {"flash", 128, 128},      {"smoke", 96, 96},          {"particle", 16, 16},
    {"bgfar", 1280, 720},     {"bgtile", 1280, 720},      {"ball", 100, 100},
    {"toy", 100, 100},        {"telekaltor", 160, 160},
};

// Order matters to the close-up sheets, which cut this list in the middle; the checks themselves
// don't depend on it. The three gauges ending in v have the horizontal gauges' 380 by 28 turned
// upright.
const std::vector<Entry> kUi = {
    {"joybase", 220, 220},     {"joyknob", 110, 110},
    {"btnskill1", 120, 120},   {"btnskill2", 120, 120},
    {"btnvexa", 120, 120},     {"btnultimate", 120, 120},
    {"btnkaltor", 140, 140},   {"btnkaltorfill", 140, 140},
    {"btnshield", 120, 120},   {"gaugeframe", 400, 40},
    {"gaugeheart", 380, 28},   {"gaugemana", 380, 28},
    {"iconheart", 48, 48},     {"iconmana", 48, 48},
    {"icongold", 48, 48},      {"panel", 600, 420},
    {"button", 260, 90},       {"buttongreen", 260, 90},
    {"buttonblue", 260, 90},   {"roundbutton", 110, 110},
    {"iconplay", 64, 64},      {"iconshop", 64, 64},
    {"iconhome", 64, 64},      {"iconreplay", 64, 64},
    {"iconrate", 64, 64},      {"iconshare", 64, 64},
    {"iconleader", 64, 64},    {"iconarchive", 64, 64},
    {"iconkal", 64, 64},       {"iconopen", 64, 64},
    {"iconclose", 64, 64},     {"iconvideo", 64, 64},
    {"iconsound", 64, 64},     {"logo", 560, 176},
    {"dialog", 800, 450},      {"bossbar", 500, 36},
    {"bossbarframe", 520, 50}, {"white", 8, 8},
    {"gaugeheartv", 28, 380},  {"gaugemanav", 28, 380},
    {"gaugegoldv", 28, 380},   {"btnmask", 120, 120},
};

const std::vector<std::string> kSounds = {
    "step",    "shot",   "burst", "beam",    "dragon",   "hit",    "enemydie",
    "bossdie", "pickup", "coin",  "bigcoin", "bean",     "shield", "transform",
    "boss",    "button", "buy",   "hurt",    "gameover", "tele",   "ufo"};

// The hero sheets index this list as half * 4 + row, so it must keep the four normal animations
// first and the four kaltor ones after them. The prefix also matters, as the powered-look test
// reads the expected look from it.
const std::vector<std::string> kHeroAnimations = {"norrun",       "norskill1",   "norskill2",
                                                  "norskill3",    "kaltorrun",   "kaltorskill1",
                                                  "kaltorskill2", "kaltorskill3"};

const eng::Color kDusk{0.16f, 0.20f, 0.42f, 1};

eng::EngineConfig renderConfig() {
  eng::EngineConfig cfg;
  cfg.render = true;
  cfg.audio = false;
  return cfg;
}

const char* sheetDir() {
  const char* d = std::getenv("HERORUN_ART_SHEET");
  // An empty variable counts as unset, so callers need to test only for null.
  return (d && *d) ? d : nullptr;
}

// Gives each test a fresh headless engine with the game's sprites registered. The engine owns the
// renderer; r is only a borrowed pointer that is valid from SetUp until TearDown resets the
// engine.
class Art : public ::testing::Test {
 protected:
  // The fatal checks at the end stop a test body from running when no renderer came up, so the
  // tests can use r without checking it again.
  void SetUp() override {
    eng::EngineConfig cfg = renderConfig();
    if (!sheetDir()) {
      // Checks need only a small surface; sheets want the game's full frame.
      cfg.width = 320;
      cfg.height = 320;
    }
    engine = std::make_unique<eng::Engine>(cfg);
    art::registerSprites(engine->rendering());
    engine->rendering().init(engine->config());  // headless engines open the surface lazily
    r = engine->rendering().renderer();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->ready());
  }
  void TearDown() override { engine.reset(); }

  // Pixels of the frame that differ from the plain background.
  int paintedPixels(const std::string& sprite, eng::Vec2 size) {
    // Starting a new frame in the dusk colour wipes the previous sprite, so each count belongs to
    // one sprite alone.
    r->beginFrame(kDusk);
    eng::DrawSprite d;
    d.sprite = sprite;
    d.center = {r->width() / 2.0f, r->height() / 2.0f};
    d.size = size;
    r->draw(d);
    const auto rgb = r->readRGB();
    int n = 0;
    // The background is rounded to bytes to match what is read back. Red, for example, is 0.16 *
    // 255 = 40.8, plus 0.5 is 41.3, cut to 41.
    const int br = static_cast<int>(kDusk.r * 255 + 0.5f),
              bg = static_cast<int>(kDusk.g * 255 + 0.5f),
              bb = static_cast<int>(kDusk.b * 255 + 0.5f);
    // The three channel differences are added and must exceed 12, so a background pixel off by a
    // step or two from rounding isn't counted as paint.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (std::abs(rgb[i] - br) + std::abs(rgb[i + 1] - bg) + std::abs(rgb[i + 2] - bb) > 12) ++n;
    return n;
  }

  // Every entry is registered at its catalogue size and, drawn at a readable size, covers a
  // fair share of its box.
  void checkCatalogue(const std::vector<Entry>& list) {
    for (const Entry& e : list) {
      SCOPED_TRACE(e.name);
      // Fatal, so an unregistered name ends the run through the list here and the size and paint
      // checks aren't made on a missing sprite.
      ASSERT_TRUE(engine->rendering().hasSprite(e.name));
      EXPECT_EQ(r->spriteSize(e.name), (eng::Vec2{float(e.w), float(e.h)}));
      // Shrinks the longer side to 300 so the sprite fits the 320 pixel surface, and never
      // enlarges. The 900 by 80 beam gets a scale of 1/3 and is drawn about 300 by 27; a 48 by 48
      // icon keeps its size.
      const float s = std::min(1.0f, 300.0f / std::max(e.w, e.h));
      const int painted = paintedPixels(e.name, {e.w * s, e.h * s});
      // At least a twentieth of the drawn box must differ from the background. For a 96 by 96
      // sprite that is more than 460 of 9216 pixels, which leaves room for thin or mostly clear
      // art.
      EXPECT_GT(painted, e.w * s * e.h * s * 0.05f);
    }
    EXPECT_TRUE(r->lastProblem().empty()) << r->lastProblem();
  }

  std::unique_ptr<eng::Engine> engine;
  eng::Renderer* r = nullptr;
};

// Lays sprites out in rows on the dusk background, each scaled to fit its cell, name beneath.
void drawSheet(eng::Renderer& r, const std::vector<Entry>& list, float cell, eng::Color bg,
               const std::string& path, float maxScale = 1) {
  r.beginFrame(bg);
  // Whole cells across the 1280 pixel frame: 8 columns for a cell of 160, 5 for 256 and 10 for
  // 128.
  const int cols = static_cast<int>(1280 / cell);
  for (size_t i = 0; i < list.size(); ++i) {
    const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
    const float cx = cell * (col + 0.5f);
    // The y axis points up, so rows are counted down from 720. With a cell of 160, row 0 is
    // centred at 720 - 80 + 8 = 648.
    const float cy = 720 - (cell * (row + 0.5f)) + 8;
    // The tightest of three limits wins. The height keeps a wider margin than the width to leave
    // room for the name. With a cell of 256 and a maximum of 3, a 96 by 96 sprite gets min(3, 2.5,
    // 2.4), so about 2.4.
    const float s = std::min({maxScale, (cell - 16) / list[i].w, (cell - 26) / list[i].h});
    eng::DrawSprite d;
    d.sprite = list[i].name;
    d.center = {cx, cy + 6};
    d.size = {list[i].w * s, list[i].h * s};
    r.draw(d);
    r.drawText(list[i].name, {cx, cy - cell / 2 + 6}, 11, {1, 1, 1, 1}, eng::Align::Center);
  }
  std::string problem;
  EXPECT_TRUE(r.savePNG(path, &problem)) << problem;
}

// Draws a posed skeleton the way the render system does: root at `at`, `ppu` pixels per unit.
void drawPose(eng::Renderer& r, const eng::SkeletonData& d, const eng::Pose& pose, eng::Vec2 at,
              float ppu) {
  // Slots are painted in the skeleton's draw order, later ones over earlier ones. The callers run
  // updateWorld on the pose first, because the positions used here come from its world transforms.
  for (int si : d.drawOrder()) {
    const eng::SlotData& slot = d.slots[si];
    const eng::SlotState& st = pose.slots[si];
    // A slot must be visible both in the pose, which animations change, and in the skeleton's own
    // data. Slots without a sprite have nothing to draw.
    if (!st.visible || !slot.visible || slot.sprite.empty()) continue;
    const eng::WorldTransform wt = pose.slotWorld(d, si);
    eng::DrawSprite s;
    s.sprite = slot.sprite;
    s.center = {at.x + wt.position.x * ppu, at.y + wt.position.y * ppu};
    // Mirroring arrives as a negative x scale. The size takes the absolute value so it stays
    // positive, and flipX below carries the mirroring.
    s.size = {std::fabs(slot.size.x * wt.scale.x) * ppu, std::fabs(slot.size.y * wt.scale.y) * ppu};
    s.rotationDeg = wt.rotation;
    s.flipX = wt.scale.x < 0;
    s.tint = {slot.tint.r * st.color.r, slot.tint.g * st.color.g, slot.tint.b * st.color.b,
              slot.tint.a * st.color.a};
    r.draw(s);
  }
}

TEST_F(Art, EveryWorldSpriteIsRegisteredAtItsSizeAndPaints) {
  checkCatalogue(kWorld);
}

TEST_F(Art, EveryUiSpriteIsRegisteredAtItsSizeAndPaints) {
  checkCatalogue(kUi);
}

// The near background scrolls as a repeating tile: its right edge must run on into its left.
TEST(ArtBackground, NearTileJoinsSeamlessly) {
  // Builds its own engine because the fixture shrinks its surface to 320 by 320 when no sheets are
  // asked for, and this test reads columns up to 1279.
  eng::EngineConfig cfg = renderConfig();
  eng::Engine engine(cfg);
  art::registerSprites(engine.rendering());
  engine.rendering().init(engine.config());
  eng::Renderer* r = engine.rendering().renderer();
  ASSERT_NE(r, nullptr);
  r->beginFrame(kDusk);
  eng::DrawSprite d;
  d.sprite = "bgtile";
  d.center = {640, 360};
  r->draw(d);
  const auto rgb = r->readRGB();
  // Mean absolute difference per channel between two pixel columns. The frame is packed RGB, 1280
  // pixels to a row, so channel k of a pixel is at (y * 1280 + x) * 3 + k.
  auto columnDiff = [&](int a, int b) {
    double sum = 0;
    for (int y = 0; y < 720; ++y)
      for (int k = 0; k < 3; ++k)
        sum += std::abs(rgb[(y * 1280 + a) * 3 + k] - rgb[(y * 1280 + b) * 3 + k]);
    return sum / (720 * 3);
  };
  // When the tile repeats, column 1279 is followed by column 0, so these two are neighbours on
  // screen though they lie at opposite edges of the image.
  const double seam = columnDiff(1279, 0);
  const double inside = (columnDiff(0, 1) + columnDiff(1278, 1279) + columnDiff(640, 641)) / 3;
  // The seam may differ by up to twice the usual step between neighbours. The floor of 1.0 helps
  // smooth art: with an inside step of 0.2 the limit is 1.0 and not 0.4, while a step of 3 gives
  // 6.
  EXPECT_LT(seam, std::max(2 * inside, 1.0)) << "seam " << seam << " vs neighbours " << inside;
}

TEST_F(Art, HeroPartsAreRegisteredForEverySlot) {
  auto d = art::heroSkeleton();
  ASSERT_TRUE(d);
  // The streamed text is evaluated only when the check fails, so front() isn't called on an empty
  // list.
  EXPECT_TRUE(d->problems.empty()) << d->problems.front();
  for (const auto& slot : d->slots) {
    SCOPED_TRACE(slot.name);
    EXPECT_TRUE(engine->rendering().hasSprite(slot.sprite));
    // Parts are sized in skeleton units and drawn at 150 pixels per unit. The floor is a fixed 50
    // pixels, not a share of the box as in the catalogue check.
    EXPECT_GT(paintedPixels(slot.sprite, {slot.size.x * 150, slot.size.y * 150}), 50);
  }
}

TEST(ArtHero, HasEveryAnimationWithAUsefulLength) {
  auto d = art::heroSkeleton();
  for (const auto& name : kHeroAnimations) {
    SCOPED_TRACE(name);
    const eng::Animation* a = d->findAnimation(name);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->duration, 0.05f);  // long enough for a pose to read
    EXPECT_LT(a->duration, 1.0f);   // an attack must release quickly after its button
  }
  EXPECT_FLOAT_EQ(d->findAnimation("norrun")->duration, art::kRunLength);
  EXPECT_FLOAT_EQ(d->findAnimation("norskill3")->duration, art::kSkill3Length);
  // The beam freezes at its charge time: that must lie inside the animation.
  EXPECT_LT(art::kSkill3ChargeTime, art::kSkill3Length);
}

// The powered look shows exactly in the kaltor animations, the normal look in the others.
TEST(ArtHero, PoweredPiecesShowOnlyInKaltorAnimations) {
  auto d = art::heroSkeleton();
  const int hairNor = d->slotIndex("hairNor"), hairKal = d->slotIndex("hairKal"),
            aura = d->slotIndex("aura");
  // A missing slot gives a negative index, which must stop the test before it is used on
  // pose.slots.
  ASSERT_GE(hairNor, 0);
  ASSERT_GE(hairKal, 0);
  ASSERT_GE(aura, 0);
  for (const auto& name : kHeroAnimations) {
    SCOPED_TRACE(name);
    const bool kal = name.rfind("kaltor", 0) == 0;
    const eng::Animation* a = d->findAnimation(name);
    // Start, middle and end are sampled, so a piece that is switched on late or dropped before the
    // last key is noticed.
    for (float t : {0.0f, a->duration * 0.5f, a->duration}) {
      eng::Pose pose;
      // The pose starts from rest and the animation is laid over it. Visibility is read straight
      // from the slots, so no updateWorld is needed here, unlike in the position test.
      pose.setToRest(*d);
      eng::applyAnimation(*d, *a, t, pose);
      EXPECT_EQ(pose.slots[hairKal].visible, kal);
      EXPECT_EQ(pose.slots[aura].visible, kal);
      EXPECT_EQ(pose.slots[hairNor].visible, !kal);
      // The zaps are checked only for being absent from the normal look. Nothing is demanded of
      // them in the kaltor animations.
      if (!kal) {
        EXPECT_FALSE(pose.slots[d->slotIndex("zap1")].visible);
        EXPECT_FALSE(pose.slots[d->slotIndex("zap2")].visible);
      }
    }
  }
}

// Runs loop seamlessly, and every pose keeps the hero's feet under him and inside his box.
TEST(ArtHero, PosesStayInsideTheHeroBoxAndRunsLoop) {
  auto d = art::heroSkeleton();
  const int footF = d->slotIndex("footF"), head = d->slotIndex("head");
  for (const auto& name : kHeroAnimations) {
    SCOPED_TRACE(name);
    const eng::Animation* a = d->findAnimation(name);
    // Eleven evenly spaced samples, from 0 to the full duration with both ends included.
    for (int i = 0; i <= 10; ++i) {
      eng::Pose pose;
      pose.setToRest(*d);
      eng::applyAnimation(*d, *a, a->duration * i / 10, pose);
      pose.updateWorld(*d);
      for (size_t s = 0; s < d->slots.size(); ++s) {
        const eng::Vec2 p = pose.slotWorld(*d, static_cast<int>(s)).position;
        // The limits apply to slot centres in skeleton units, measured from the root, so the edges
        // of a large sprite may reach further.
        EXPECT_LT(std::fabs(p.x), 1.0f) << d->slots[s].name;
        EXPECT_LT(std::fabs(p.y), 1.1f) << d->slots[s].name;
      }
      EXPECT_LT(pose.slotWorld(*d, footF).position.y, -0.3f);
      EXPECT_GT(pose.slotWorld(*d, head).position.y, 0.3f);
    }
    // Matches norrun and kaltorrun. The attacks play once and needn't end where they began, so
    // their ends aren't compared.
    if (name.find("run") != std::string::npos) {
      eng::Pose start, end;
      start.setToRest(*d);
      end.setToRest(*d);
      eng::applyAnimation(*d, *a, 0, start);
      eng::applyAnimation(*d, *a, a->duration, end);
      // Compares each bone's own rotation, not its world one, so a mismatch is reported at the
      // bone that causes it and not at its children.
      for (size_t b = 0; b < d->bones.size(); ++b)
        EXPECT_NEAR(start.local[b].rotation, end.local[b].rotation, 0.01f) << d->bones[b].name;
    }
  }
  const eng::Vec2 hand = art::heroHandPoint();
  EXPECT_GT(hand.x, 0.3f);  // in front of the body, where the shot leaves
  EXPECT_GT(hand.y, -0.2f);
}

TEST(ArtSound, EverySoundIsRegisteredAndCounted) {
  eng::EngineConfig cfg;
  cfg.render = false;
  cfg.audio = false;
  eng::Engine engine(cfg);
  art::registerSounds(engine.audio());
  for (const auto& s : kSounds) {
    SCOPED_TRACE(s);
    // Plays are counted even with audio switched off, so this works without a sound device. One
    // engine serves the whole list, so a name listed twice would reach a count of 2 and fail.
    engine.audio().play(s);
    EXPECT_EQ(engine.audio().playCount(s), 1);
  }
}

// Each effect is short enough not to pile up, long enough to hear, loud but not clipped flat.
TEST(ArtSound, EverySoundIsAudibleAndShort) {
  const auto bank = art::soundBank();
  for (const auto& want : kSounds) {
    SCOPED_TRACE(want);
    auto it =
        std::find_if(bank.begin(), bank.end(), [&](const auto& e) { return e.first == want; });
    ASSERT_NE(it, bank.end());
    const auto& pcm = it->second;
    // One sample per value at 44100 a second, so the limits below stand for more than 1764 and
    // fewer than 110250 samples.
    const float seconds = pcm.size() / 44100.0f;
    EXPECT_GT(seconds, 0.04f);
    EXPECT_LT(seconds, 2.5f);
    int peak = 0, clipped = 0;
    for (int16_t v : pcm) {
      peak = std::max(peak, std::abs(static_cast<int>(v)));
      if (std::abs(static_cast<int>(v)) >= 32767) ++clipped;
    }
    // The loudest sample must reach about a quarter of the 16-bit range. Up to nine samples may
    // touch full scale, which allows a stray peak but not a flattened wave.
    EXPECT_GT(peak, 8000);
    EXPECT_LT(clipped, 10);
    // Starts and ends quietly, so no click.
    EXPECT_LT(std::abs(static_cast<int>(pcm.back())), 2000);
  }
}

// Writes images for a person to judge and is skipped without the variable. That same variable
// makes SetUp keep the full frame, which the fixed coordinates below rely on.
TEST_F(Art, ContactSheets) {
  const char* dir = sheetDir();
  if (!dir) GTEST_SKIP() << "set HERORUN_ART_SHEET=<dir> to write contact sheets";
  const std::string base = dir;
  std::vector<Entry> small, big;
  // Sprites over 500 pixels on a side, the two 900 wide beams and the two backgrounds, would
  // shrink too much in a cell, so each gets an image of its own further down.
  for (const Entry& e : kWorld) (std::max(e.w, e.h) > 500 ? big : small).push_back(e);
  drawSheet(*r, small, 160, kDusk, base + "/world.png");
  // Close-ups, two sheets of small sprites at up to three times their size.
  const size_t half = small.size() / 2;
  drawSheet(*r, {small.begin(), small.begin() + half}, 256, kDusk, base + "/world_zoom1.png", 3);
  drawSheet(*r, {small.begin() + half, small.end()}, 256, kDusk, base + "/world_zoom2.png", 3);
  drawSheet(*r, {kUi.begin(), kUi.begin() + kUi.size() / 2}, 256, kDusk, base + "/ui_zoom1.png", 3);
  drawSheet(*r, {kUi.begin() + kUi.size() / 2, kUi.end()}, 256, kDusk, base + "/ui_zoom2.png", 3);
  drawSheet(*r, kUi, 128, kDusk, base + "/ui.png");
  drawSheet(*r, kUi, 128, {0.93f, 0.93f, 0.96f, 1}, base + "/ui_light.png");
  for (const Entry& e : big) {
    r->beginFrame(kDusk);
    eng::DrawSprite d;
    d.sprite = e.name;
    d.center = {640, 360};
    r->draw(d);
    std::string problem;
    EXPECT_TRUE(r->savePNG(base + "/" + e.name + ".png", &problem)) << problem;
  }
  // Hero: six frames of each animation, 160 px per unit, one row per animation.
  auto skel = art::heroSkeleton();
  // The first pass takes animations 0 to 3, the normal look, and the second takes 4 to 7, the
  // kaltor look; each pass writes one image.
  for (int half = 0; half < 2; ++half) {
    r->beginFrame(kDusk);
    for (int row = 0; row < 4; ++row) {
      const std::string& name = kHeroAnimations[half * 4 + row];
      const eng::Animation* a = skel->findAnimation(name);
      r->drawText(name, {8, 720 - row * 180.0f - 14}, 14, {1, 1, 1, 1});
      for (int f = 0; f < 6; ++f) {
        eng::Pose pose;
        pose.setToRest(*skel);
        // Dividing by 5 makes the six frames include both the first and the last moment. The
        // duration is a float and is multiplied first, so f / 5 is never cut to a whole number.
        eng::applyAnimation(*skel, *a, a->duration * f / 5, pose);
        pose.updateWorld(*skel);
        // Roots are 210 pixels apart, from x 130 to 1180, and rows are 180 apart. Row 0 stands at
        // y 625, drawn at 95 pixels per unit.
        drawPose(*r, *skel, pose, {130 + f * 210.0f, 720 - row * 180.0f - 95}, 95);
      }
    }
    std::string problem;
    EXPECT_TRUE(r->savePNG(base + (half ? "/hero_kaltor.png" : "/hero_nor.png"), &problem))
        << problem;
  }
  // A composed play view: both layers (the near tile split at the middle to show its seam),
  // the hero in each look, opponents, pickups and shots at their game sizes.
  r->beginFrame(kDusk);
  auto put = [&](const char* name, eng::Vec2 at) {
    eng::DrawSprite d;
    d.sprite = name;
    d.center = at;
    r->draw(d);
  };
  put("bgfar", {640, 360});
  // Each tile is 1280 wide and placed by its centre, so this one ends at x 640 and the next begins
  // there.
  put("bgtile", {0, 360});
  put("bgtile", {1280, 360});
  for (int k = 0; k < 2; ++k) {
    const eng::Animation* a = skel->findAnimation(k ? "kaltorrun" : "norskill1");
    eng::Pose pose;
    pose.setToRest(*skel);
    eng::applyAnimation(*skel, *a, a->duration * 0.7f, pose);
    pose.updateWorld(*skel);
    drawPose(*r, *skel, pose, {200, k ? 170.0f : 450.0f}, 100);
  }
  put("norskill1", {300, 470});
  put("kaltorskill2", {330, 190});
  put("enemy1", {700, 560});
  put("enemy2", {820, 380});
  put("enemy3", {640, 200});
  put("boss1a", {1080, 420});
  put("ufo1", {980, 640});
  put("skilufo", {900, 470});
  put("coin", {480, 300});
  put("coinsbig", {520, 120});
  put("daumau", {560, 520});
  put("daumana", {600, 600});
  put("dau", {480, 640});
  put("effS", {1120, 160});
  std::string sceneProblem;
  EXPECT_TRUE(r->savePNG(base + "/scene.png", &sceneProblem)) << sceneProblem;

  // A mock of the screens: logo, a panel with buttons and labels, the HUD and the controls, so
  // text can be judged on its backgrounds.
  r->beginFrame(kDusk);
  put("bgfar", {640, 360});
  put("bgtile", {640, 360});
  put("logo", {640, 620});
  put("panel", {640, 300});
  r->drawText("GAME OVER", {640, 470}, 40, {1, 1, 1, 1}, eng::Align::Center, true);
  r->drawText("Score 312   Best 512", {640, 400}, 28, {1, 0.9f, 0.5f, 1}, eng::Align::Center, true);
  const char* buttons[3] = {"button", "buttongreen", "buttonblue"};
  const char* labels[3] = {"SHOP", "PLAY", "MENU"};
  for (int i = 0; i < 3; ++i) {
    // The size overrides the registered 260 by 90. At 170 wide and 180 apart the three buttons
    // leave gaps of 10 pixels and centre on x 640.
    eng::DrawSprite b;
    b.sprite = buttons[i];
    b.center = {460 + i * 180.0f, 220};
    b.size = {170, 60};
    r->draw(b);
    eng::TextStyle st;
    st.align = eng::Align::Center;
    st.bold = true;
    st.outlinePx = 2;
    r->drawText(labels[i], {460 + i * 180.0f, 224}, 26, {1, 1, 1, 1}, st);
  }
  put("roundbutton", {520, 130});
  put("iconreplay", {520, 130});
  put("roundbutton", {640, 130});
  put("iconhome", {640, 130});
  put("roundbutton", {760, 130});
  put("iconshop", {760, 130});
  // HUD top left.
  put("iconheart", {40, 690});
  put("gaugeheart", {260, 690});
  put("gaugeframe", {260, 690});
  put("iconmana", {40, 645});
  {
    eng::DrawSprite f;
    f.sprite = "gaugemana";
    f.center = {260, 645};
    // Shows a gauge 60 percent full by narrowing it to 228 pixels. Moving the centre left by 76
    // keeps the left edge at x 70, the same as the full 380 pixel gauge above.
    f.size = {380 * 0.6f, 28};
    f.center.x -= 380 * 0.2f;
    r->draw(f);
  }
  // The frame comes after the bar so that its border lies on top.
  put("gaugeframe", {260, 645});
  put("icongold", {40, 600});
  r->drawText("1250", {70, 600}, 26, {1, 0.9f, 0.4f, 1}, eng::Align::Left, true);
  r->drawText("123 m", {640, 690}, 30, {1, 1, 1, 1}, eng::Align::Center, true);
  put("bossbar", {1000, 690});
  put("bossbarframe", {1000, 690});
  // Controls.
  put("joybase", {150, 150});
  put("joyknob", {190, 170});
  put("btnskill1", {1190, 90});
  put("btnskill2", {1070, 90});
  put("btnvexa", {1190, 210});
  put("btnultimate", {950, 90});
  put("btnkaltor", {1060, 220});
  {
    eng::DrawSprite f;
    f.sprite = "btnkaltorfill";
    f.center = {1060, 220};
    // Lays a dark, partly clear copy over 60 percent of the circle, on top of the button drawn
    // just before, as a charge or wait display would look.
    f.fill = eng::FillMethod::Radial360;
    f.fillAmount = 0.6f;
    f.tint = {0.2f, 0.2f, 0.3f, 0.7f};
    r->draw(f);
  }
  put("btnshield", {1190, 330});
  std::string uiProblem;
  EXPECT_TRUE(r->savePNG(base + "/screens.png", &uiProblem)) << uiProblem;

  // One big hero of each look.
  r->beginFrame(kDusk);
  for (int k = 0; k < 2; ++k) {
    const eng::Animation* a = skel->findAnimation(k ? "kaltorskill3" : "norskill1");
    eng::Pose pose;
    pose.setToRest(*skel);
    // Uses the last moment of each attack, with the two looks at x 330 and 930 and 330 pixels per
    // unit.
    eng::applyAnimation(*skel, *a, a->duration, pose);
    pose.updateWorld(*skel);
    drawPose(*r, *skel, pose, {330 + k * 600.0f, 360}, 330);
  }
  std::string problem;
  EXPECT_TRUE(r->savePNG(base + "/hero_big.png", &problem)) << problem;
}

}  // namespace

// The two music loops: long enough not to nag, at a level below the effects, and joined end to
// start without a click.
TEST(ArtSound, MusicLoopsJoinSmoothlyBelowTheEffects) {
  const auto bank = art::soundBank();
  for (const char* want : {"musicmenu", "musicrun"}) {
    SCOPED_TRACE(want);
    auto it =
        std::find_if(bank.begin(), bank.end(), [&](const auto& e) { return e.first == want; });
    ASSERT_NE(it, bank.end());
    const auto& pcm = it->second;
    EXPECT_GT(pcm.size() / 44100.0f, 6.0f);
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 8000);
    EXPECT_LE(peak, 16500);  // half scale: effects stay on top
    EXPECT_LT(std::abs(pcm.front() - pcm.back()), 600);
  }
}
