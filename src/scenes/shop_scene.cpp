// The "shop" scene: three upgrade rows (name, value label and bar, price, buy button with its
// glitter), the gold balance, and the way back to the menu.
#include "engine/loop/engine.h"
#include "engine/objects/scene.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "presentation/heart_control.h"
#include "presentation/music_player.h"
#include "presentation/text_value_control.h"
#include "presentation/view_fit.h"
#include "scenes/parts.h"
#include "screens/buy_button_look.h"
#include "screens/eff_shop_control.h"
#include "screens/push_button_control.h"
#include "screens/screen_build.h"
#include "screens/shop_control.h"
#include "screens/text_gold_buy_control.h"
#include "screens/textcoin_shop_control.h"
#include "state/saved_settings.h"
#include "state/thumbs.h"

namespace game {

namespace {
using namespace screens;

// Prices of levels 0..4 and the maximum each level gives. The first values are the ones the
// menu stores on a first start, so label and saved value agree before the first purchase.
// A run brings in a few dozen coins and a boss pays 50 a head: the first upgrades come after a
// run or two, the top ones after some ten runs.
struct Upgrade {
  const char* suffix;
  const char* button;
  const char* title;
  const char* icon;
  const char* barUpright;
  const char* barLying;
  std::vector<float> prices;
  std::vector<float> values;
  float top;
  const char* unit;
};
const Upgrade kUpgrades[] = {
    {saved::hp,
     "BuyHp",
     "MAX HEART",
     "iconheart",
     "gaugeheartv",
     "gaugeheart",
     {100, 150, 250, 350, 500},
     {100, 125, 150, 180, 215},
     250,
     "HP"},
    {saved::mana,
     "BuyMana",
     "MAX MANA",
     "iconmana",
     "gaugemanav",
     "gaugemana",
     {100, 150, 250, 350, 500},
     {200, 230, 260, 300, 340},
     400,
     "MP"},
    {saved::kaltor,
     "BuyKaltor",
     "POWER TIME",
     "btnkaltor",
     "gaugegoldv",
     "gaugeheart",
     {150, 250, 350, 450, 600},
     {10, 12, 14, 16, 18},
     20,
     "s"},
};
constexpr float kRowY[] = {520, 375, 230};
constexpr float kRowPanelX = 460;
constexpr eng::Vec2 kRowPanel{760, 128};
constexpr float kPriceX = 872;
constexpr float kBuyX = 1112;
constexpr eng::Vec2 kBuyButton{176, 86};

void glitter(eng::GameObject& o, int seed) {
  eng::ParticleSettings p;
  p.startColor = {1, 0.9f, 0.35f, 1};
  p.emissionRate = effShopControl::rateForLevels(o.engine());
  p.lifetime = 2.4f;
  p.lifetimeJitter = 0.3f;
  p.speedMin = 0.25f;
  p.speedMax = 0.6f;
  p.directionDeg = 90;
  p.spreadDeg = 90;
  p.startSize = 0.34f;
  p.endSize = 0.1f;
  p.shapeRadius = 1.15f;
  p.sprite = "spark";
  p.maxParticles = 120;
  o.addComponent<eng::ParticleSystem>(p, static_cast<uint64_t>(seed))->sortingLayer = "Effect";
  o.addComponent<effShopControl>();
}

void row(eng::Scene& s, eng::GameObject* canvas, const Upgrade& u, float y, int index) {
  sprite(s, std::string(u.button) + "Row", canvas, {kRowPanelX, y}, "panel", kRowPanel);
  sprite(s, std::string(u.button) + "Icon", canvas, {140, y}, u.icon, {76, 76});
  label(s, std::string(u.button) + "Title", canvas, {200, y + 28}, u.title, 34, kWhite,
        eng::Align::Left, {300, 44});
  auto* value = label(s, std::string(u.button) + "Value", canvas, {200, y - 22}, "", 28, kPale,
                      eng::Align::Left, {320, 40}, false);
  value->addComponent<TextValueControl>(u.values, u.suffix, u.top, u.unit);
  sprite(s, std::string(u.button) + "BarFrame", canvas, {680, y}, "gaugeframe", {280, 34});
  sideFill(s, std::string(u.button) + "Bar", canvas, {680, y}, u.barUpright, u.barLying, {264, 22})
      ->addComponent<heartControl>(u.suffix, u.top);

  sprite(s, std::string(u.button) + "PriceIcon", canvas, {kPriceX, y}, "icongold", {40, 40});
  auto* price = label(s, std::string(u.button) + "Price", canvas, {kPriceX + 24, y}, "", 32, kGold,
                      eng::Align::Left, {120, 44});
  price->addComponent<TextGoldBuyControl>(u.prices, u.suffix);

  // The glitter is drawn in the world, behind the canvas, around the button.
  auto* eff = s.create(std::string(u.button) + "Eff");
  eff->localPosition = {(kBuyX - 640) / 100, (y - 360) / 100, 0};
  glitter(*eff, 11 + index);

  auto* buy = sprite(s, u.button, canvas, {kBuyX, y}, "buttongreen",
                     thumbs(s.engine()).size(kBuyButton), kWhite, true);
  auto* caption = label(s, std::string(u.button) + "Text", buy, {0, 0}, "BUY", 38, kWhite,
                        eng::Align::Center, {160, 56});
  buy->addComponent<eng::AudioSource>("buy");
  auto* push = buy->addComponent<pushButtonControl>();
  push->Textcoin = price;
  push->TextValue = value;
  push->eff = eff;
  push->Pre = u.suffix;
  buy->addComponent<eng::Button>()->bind(buy, "OnClickDown");
  buy->addComponent<BuyButtonLook>()->caption = caption->getComponent<eng::Label>();
}
}  // namespace

void buildShop(eng::Scene& s) {
  auto* bg = s.create("ShopBackground");
  bg->addComponent<eng::SpriteRenderer>("bgfar", eng::Vec2{12.8f, 7.2f}, "Background", 0);
  bg->addComponent<ViewFit>(ViewFit::Kind::Backdrop);

  auto* canvas = s.findAny("Canvas");
  label(s, "ShopTitle", canvas, {640, 655}, "UPGRADES", 60, kOrange, eng::Align::Center, {600, 76});
  sprite(s, "ShopGoldIcon", canvas, {1040, 655}, "icongold", {48, 48});
  label(s, "ShopGold", canvas, {1072, 655}, "0", 40, kGold, eng::Align::Left, {200, 54})
      ->addComponent<textcoinShopControl>();
  // A back key is not on every desk: the home button does what Escape does.
  // On a touch screen a thumb's target, a thumb's margin in from the corner.
  const Thumbs t = thumbs(s.engine());
  const float backSize = t.size(88.0f);
  const eng::Vec2 backAt{t.fromEdge(70, backSize),
                         eng::EngineConfig::kReferenceHeight - t.fromEdge(65, backSize)};
  auto* back = button(s, "BackButton", canvas, backAt, "roundbutton", {backSize, backSize},
                      [&e = s.engine()] { e.loadScene("Menu"); });
  sprite(s, "BackButtonIcon", back, {0, 0}, "iconhome", {52, 52});
  label(s, "BackHint", canvas, {backAt.x + backSize / 2 + 11, backAt.y}, "MENU", 26, kPale,
        eng::Align::Left, {160, 40});

  for (int i = 0; i < 3; ++i) row(s, canvas, kUpgrades[i], kRowY[i], i);
  // On a screen of another shape the way back and the gold keep to their corners, the title to
  // the top; the rows stay together in the middle, level with their glitter in the world.
  for (const char* name : {"BackButton", "BackHint"}) anchored(s.findAny(name), kTopLeft);
  for (const char* name : {"ShopGoldIcon", "ShopGold"}) anchored(s.findAny(name), kTopRight);
  anchored(s.findAny("ShopTitle"), kTop);
  anchorRest(canvas, kMiddle);

  s.create("ShopController")->addComponent<ShopControl>();
  {
    // The scene's music; set aside, so no id of the game's objects moves.
    eng::Scene::Aside aside(s);
    s.create("Music")->addComponent<MusicPlayer>("musicmenu", 0.8f);
  }
}

void linkShop(eng::Scene&) {}

}  // namespace game
