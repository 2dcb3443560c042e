#include "presentation/text_value_control.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/settings_store.h"

namespace game {

float TextValueControl::valueAt(int level) const {
  if (value.empty()) return MaxValue;
  return value[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(value.size()) - 1))];
}

std::string TextValueControl::textFor(int level) const {
  if (level > 4) return eng::numText(MaxValue) + " / " + eng::numText(MaxValue);
  return eng::numText(valueAt(level)) + " / " + eng::numText(MaxValue) + " (" + valuenam + ")";
}

void TextValueControl::start() { lb = getComponent<eng::Label>(); }

void TextValueControl::update() { lb->text = textFor(eng::prefs().getInt("countShop" + Pre)); }

}  // namespace game
