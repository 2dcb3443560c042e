#pragma once
// The ghost of the best run: every run's distance is followed frame by frame from its start;
// a run that beats the best distance leaves its track in the data folder ("bestrun.ghost").
// With the switch on (saved "ghost"), a new run shows, faintly beside its own distance, how far
// the best run had come at the same frame. None of it changes the run.
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace game {

// A run's distance by frame since its start: each change, as (frame, distance from then on).
struct DistanceTrack {
  int distance = 0;  // the run's distance as the best score keeps it (truncated)
  long frames = 0;   // frames the run lasted
  std::vector<std::pair<long, float>> steps;

  // The distance at a frame since the start: 0 before the first change, the last one after.
  float at(long frame) const;
  void add(long frame, float distance);
  std::string text() const;
  // False with one line in *why for anything damaged, cut short or out of range.
  static bool parse(const std::string& text, DistanceTrack& out, std::string* why);
};

class GhostRun : public eng::Behaviour {
 public:
  static constexpr const char* kFileName = "bestrun.ghost";
  // Shown only with the switch on and a best run kept; its label reads the best run's distance.
  eng::Ref<eng::GameObject> marker;
  eng::Ref<eng::GameObject> markerLabel;

  void start() override;
  void update() override;
  bool showing() const { return showing_; }
  const DistanceTrack& run() const { return run_; }

  // The switch, as saved in that engine's settings.
  static bool switchedOn(eng::Engine& e);
  static void setSwitch(eng::Engine& e, bool on);

 private:
  void runOver();
  void loadBest();
  DistanceTrack run_, best_;
  long startFrame_ = 0;
  int bestAtStart_ = 0;
  bool over_ = false;
  bool showing_ = false;
  std::string shown_;
};

// The switch in the menu: a button whose label says whether the ghost is on; a tap turns it.
class GhostSwitch : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> text;  // a label object
  GhostSwitch();
  void onEnable() override;
  void Toggle();
  std::string caption() const;
};

}  // namespace game
