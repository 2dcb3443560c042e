#include "ads/ads_manager.h"
#include "ads/video_button.h"
#include "engine/loop/engine.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"
#include "state/thumbs.h"

namespace game {

namespace {
// Ad units of the simulated network (a phone build puts the store's own units here).
constexpr const char* kBannerUnit = "herorun-banner";
constexpr const char* kInterstitialUnit = "herorun-interstitial";
constexpr const char* kRewardedUnit = "herorun-rewarded";
constexpr float kRewardAmount = 100;   // gold per watched video
constexpr float kVideoCooldown = 300;  // seconds between paid videos

// Shop: bottom right, clear of the three upgrade rows (reference pixels, origin bottom-left).
constexpr eng::Vec3 kShopVideoButtonPos{1075, 80, 0};
// Game-over panel (640x470, centred): just under its bottom edge, clear of its three buttons,
// where a player who lost looks for gold.
constexpr eng::Vec3 kOverVideoButtonPos{0, -290, 0};
constexpr eng::Vec2 kVideoButtonSize{300, 90};
constexpr eng::Vec2 kVideoIconSize{64, 64};

// Button art with the video icon on its left and the state label beside it.
eng::GameObject* makeVideoButton(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                                 eng::Vec3 localPos) {
  auto* b = s.create(name, parent);
  b->localPosition = localPos;
  auto* img = b->addComponent<eng::Image>("buttongreen", thumbs(s.engine()).size(kVideoButtonSize));
  b->addComponent<eng::Button>();
  auto* icon = s.create(name + "Icon", b);
  icon->localPosition = {-105, 0, 0};
  icon->addComponent<eng::Image>("iconvideo", kVideoIconSize)->raycastTarget = false;
  auto* text = s.create(name + "Label", b);
  text->localPosition = {30, 0, 0};
  auto* label = text->addComponent<eng::Label>("", 30.0f);  // "No video yet" fits beside the icon
  label->bold = true;
  auto* v = b->addComponent<buttonshowvideo>();
  v->cooldownTime = kVideoCooldown;
  v->label = label;
  v->image = img;
  return b;
}
}  // namespace

void registerAdsTemplates(eng::Engine&) {}

void buildAdsManager(eng::Scene& s) {
  // Every scene holds one so that any scene can start a launch; the first one lives on and the
  // copies of later scenes remove themselves.
  auto* o = s.create("AdsManager");
  auto* m = o->addComponent<AdsManager>();
  m->bannerID = kBannerUnit;
  m->interstitialID = kInterstitialUnit;
  m->videoRewardlID = kRewardedUnit;
  m->rewardAmount = kRewardAmount;
}

void buildShopAds(eng::Scene& s) {
  auto* canvas = s.findAny("Canvas");
  makeVideoButton(s, "VideoButton", canvas, kShopVideoButtonPos);
}

void buildPlayAds(eng::Scene& s) {
  auto* panel = s.findAny("PanelOver");
  if (!panel) {
    s.engine().log("play: no PanelOver for the video button");
    return;
  }
  // Under the panel: on a touch screen, a thumb's margin above the screen's bottom edge (the
  // panel stands in the middle of the 720 reference pixels).
  eng::Vec3 at = kOverVideoButtonPos;
  const float h = thumbs(s.engine()).size(kVideoButtonSize).y;
  at.y = thumbs(s.engine()).fromEdge(at.y + 360, h) - 360;
  makeVideoButton(s, "VideoButtonOver", panel, at);
}

}  // namespace game
