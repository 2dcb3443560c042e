#include "presentation/music_player.h"

#include "engine/audio/audio.h"
#include "engine/loop/engine.h"

namespace game {

void MusicPlayer::start() {
  auto& a = engine().audio();
  if (a.looping() != clip) a.loop(clip, volume);  // the same music goes on across scenes
}

}  // namespace game
