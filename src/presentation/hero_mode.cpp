#include "presentation/hero_mode.h"

#include <type_traits>

#include "core/player_control.h"

namespace game {

namespace {
// Player may be a weak handle or a plain pointer; both answer "is there a live hero".
template <class R>
PlayerControl* liveHero(const R& r) {
  if constexpr (std::is_pointer_v<R>)
    return r;
  else
    return r.get();
}
}  // namespace

bool heroInKaltorMode() {
  PlayerControl* p = liveHero(PlayerControl::Player);
  return p && static_cast<int>(p->_kal) == 1;
}

}  // namespace game
