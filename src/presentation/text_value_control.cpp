/*
 * Rebuilds the label on each update from the saved upgrade level, so a purchase shows at once.
 */
#include "presentation/text_value_control.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace game {

// In a five-entry table, level 7 reads index 4 and level -1 reads index 0. An empty table has no
// last index to clamp to, so it gives MaxValue.
float TextValueControl::valueAt(int level) const {
  if (value.empty()) return MaxValue;
  return value[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(value.size()) - 1))];
}

std::string TextValueControl::textFor(int level) const {
  if (level > 4) return eng::numText(MaxValue) + " / " + eng::numText(MaxValue);
  return eng::numText(valueAt(level)) + " / " + eng::numText(MaxValue) + " (" + valuenam + ")";
}

void TextValueControl::start() {
  lb = getComponent<eng::Label>();
}

void TextValueControl::update() {
  lb->text = textFor(engine().settings().getInt(saved::countShop(Pre)));
}

}  // namespace game
