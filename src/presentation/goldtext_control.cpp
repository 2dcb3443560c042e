/*
 * Copies the saved gold into this object's Label at start; later changes of the balance are not
 * followed.
 */
#include "presentation/goldtext_control.h"

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace game {

void goldtextControl::start() {
  lb = getComponent<eng::Label>();
  lb->text = eng::numText(engine().settings().getFloat(saved::gold));
}

}  // namespace game
