#pragma once
// A label of the records panel: a saved number, read again each time the panel opens.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace game {

class RecordLabel : public eng::Behaviour {
 public:
  enum class Kind { Int, Float };
  std::vector<std::string> keys;  // summed when there are several
  Kind kind = Kind::Int;
  std::string suffix;  // after the number, e.g. " m"
  std::string prefix;  // before it, e.g. "BEST "

  RecordLabel() = default;
  RecordLabel(std::vector<std::string> k, Kind t, std::string after = "", std::string before = "")
      : keys(std::move(k)), kind(t), suffix(std::move(after)), prefix(std::move(before)) {}
  std::string text() const;
  void onEnable() override;
};

}  // namespace game
