#pragma once
// The menu's actions: play (after a short press effect), shop, rate on the store page, and
// share a screenshot through the phone's share sheet.
#include <ctime>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/routine.h"
#include "engine/ui/ui.h"

namespace game {

// "yyyy-MM-dd-HHmmss" and the extension (".png"), for files the player saves.
std::string datedFileName(const std::tm& local, const char* extension);

// A line for the screen: a place under the home folder (HOME) written from "~", so the note
// that says where a saved file went fits on one line at the size read during a run.
std::string shownOnScreen(const std::string& line);

// Gives the finished file `tmp` the name `wanted`, or when a file of that name is there already
// (two saves in one second, something planted), the first free "<name>-2<ext>", "-3"...: a file
// the player saved is never replaced. *placed gets the name used; false with one line in *why
// (tmp is removed then).
bool placeAsNew(const std::string& tmp, const std::string& wanted, std::string* placed,
                std::string* why);

class ButtonControl : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> ef;    // the play button's press effect; inactive until pressed
  bool isProcessing = false;       // a share is between its two steps
  eng::Ref<eng::Label> savedNote;  // tells the player where the screenshot went (may be unset)
  std::string storeHost = "https://play.google.com";
  std::string packageId = "com.herorun.game";
  std::string fileProviderAuthority = "com.herorun.game.fileprovider";
  static constexpr float kPlayDelay = 0.5f;
  static constexpr const char* kChooserTitle = "YO BRO! WANNA SHARE?";

  ButtonControl();
  void PlayButton();
  void gotoPlay();
  void PlayGame();
  void shop();
  void ratebu();
  void fv();
  eng::Routine ShareScreenshot();

  // "yyyy-MM-dd-HHmmss.png" for a local date and time.
  static std::string screenshotFileName(const std::tm& local);
  std::string storeUrl() const;
  // Hands the saved file to the share sheet through the bridge to Android classes.
  void sendShareIntent(const std::string& path) const;
  bool writeShot(const std::string& path, std::string* placed, std::string* problem);
};

}  // namespace game
