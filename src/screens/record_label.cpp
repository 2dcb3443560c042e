#include "screens/record_label.h"

#include "engine/objects/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"

namespace game {

std::string RecordLabel::text() const {
  auto& p = eng::prefs();
  if (kind == Kind::Int) {
    // Wide enough that stored values from a damaged file cannot overflow the sum.
    long long sum = 0;
    for (const auto& k : keys) sum += p.getInt(k);
    return prefix + std::to_string(sum) + suffix;
  }
  float sum = 0;
  for (const auto& k : keys) sum += p.getFloat(k);
  return prefix + eng::numText(sum) + suffix;
}

void RecordLabel::onEnable() {
  if (auto* lb = getComponent<eng::Label>()) lb->text = text();
}

}  // namespace game
