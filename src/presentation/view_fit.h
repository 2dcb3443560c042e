#pragma once
// Play objects laid out for the 16:9 view (12.8 x 7.2 world units) that follow the view shown
// on a screen of another shape (see eng::Camera): a spawner keeps its distance to the view's
// right edge, so copies still enter just outside it; the camera's area keeps its margins around
// the view, so copies still leave just outside it; a background grows to cover the view (a
// scrolling tile takes the view's width, so two side by side still leave no gap). On a 16:9
// screen none of them changes anything.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"

namespace game {

class ViewFit : public eng::Behaviour {
 public:
  enum class Kind { RightEdge, Area, Backdrop };
  Kind kind = Kind::RightEdge;
  ViewFit() = default;
  explicit ViewFit(Kind k) : kind(k) {}
  void awake() override;
  void onEnable() override { fit(); }  // the screen may have changed while it was off
  void screenChanged() override { fit(); }
  bool wantsUpdate() const override { return false; }
  // How much more the view shows than the 16:9 one on that engine's screen, in world units
  // across and up.
  static eng::Vec2 viewExtra(const eng::Engine& e);

 private:
  void fit();
  eng::Vec2 laidOut_;  // the area's or the picture's size as laid out
  float laidOutTile_ = 0;
  float shifted_ = 0;    // RightEdge: how far it was moved
  float stretched_ = 1;  // Backdrop: the width factor applied so far
};

}  // namespace game
