#pragma once
// The shop's value label: the maximum an upgrade gives at its saved level, out of the top one.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class TextValueControl : public eng::Behaviour {
 public:
  std::vector<float> value;  // the maximum at levels 0..4 (the shop saves these)
  std::string Pre;           // upgrade suffix, as after "countShop"
  float MaxValue = 0;        // the maximum at level 5
  std::string valuenam;      // unit shown in parentheses
  eng::Ref<eng::Label> lb;

  TextValueControl() = default;
  TextValueControl(std::vector<float> values, std::string pre, float maxValue, std::string unit)
      : value(std::move(values)),
        Pre(std::move(pre)),
        MaxValue(maxValue),
        valuenam(std::move(unit)) {}

  // The table entry for a level; bad levels are held to the table's ends.
  float valueAt(int level) const;
  // What the label shows at a level.
  std::string textFor(int level) const;

  void start() override;
  void update() override;
};

}  // namespace game
