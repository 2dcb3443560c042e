#include "screens/record_label.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"

namespace game {

std::string RecordLabel::text() const {
  auto& p = engine().settings();
  if (kind == Kind::Int) {
    // Wide enough that stored values from a damaged file cannot overflow the sum. Every whole
    // record is a count (kills, runs, upgrade levels): a negative one from a damaged file counts
    // as none, as the shop takes a negative level for none bought.
    long long sum = 0;
    for (const auto& k : keys) sum += std::max(0, p.getInt(k));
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
