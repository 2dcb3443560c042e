#pragma once
// The game-over panel's save-replay button: the session so far (which ends with the run just
// over) goes into the data folder as a replay, named by date like the screenshots
// ("yyyy-MM-dd-HHmmss.hrr"); the log and a note on the panel say where. The browser hands the
// file on as a download. The session's text comes from the world's sessionReplay, lent by
// whoever keeps the session's replay (the app); with none, nothing is kept.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class ReplaySaveControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Label> note;  // tells the player where the replay went (may be unset)
  static constexpr const char* kExtension = ".hrr";
  static constexpr const char* kMimeType = "application/x-herorun-replay";

  ReplaySaveControl();
  void SaveReplay();
  const std::string& lastPath() const { return lastPath_; }

 private:
  void tell(const std::string& line);
  std::string lastPath_;
};

// Writes a file of the game's own into place whole or not at all: a fresh file next to it
// first, then renamed over the old one, with the permission bits `mode`. False with one line in
// *why.
bool writeWhole(const std::string& path, const std::string& bytes, std::string* why,
                unsigned mode = 0644);
// The same for a file the player keeps: it goes under `path` or the next free name like it
// (placeAsNew), never over another file. *placed gets the name used.
bool writeNew(const std::string& path, const std::string& bytes, std::string* placed,
              std::string* why);

}  // namespace game
