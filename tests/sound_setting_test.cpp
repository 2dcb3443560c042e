// The sound switch in the menu's button group mutes the game and is kept for the next launch.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/harness.h"
#include "engine/audio/audio.h"
#include "engine/storage/settings_store.h"

namespace {

TEST(SoundSetting, TheSwitchMutesAndTheChoiceSurvivesARestart) {
  const std::string dir = ::testing::TempDir() + "/herorun-sound-setting";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = dir;
  {
    app::Harness h(cfg);
    h.engine().settings().setInt("gdprok", 1);  // no consent dialog in the way
    h.load("Menu");
    h.runFrames(90);  // the buttons fly in
    EXPECT_FALSE(h.engine().audio().muted());
    ASSERT_TRUE(h.command("tap ButtonOpen"));
    h.runFrames(60);
    ASSERT_TRUE(h.command("tap archeButton"));
    h.runFrames(3);
    ASSERT_TRUE(h.scriptErrors().empty()) << h.scriptErrors()[0];
    EXPECT_TRUE(h.engine().audio().muted());
    EXPECT_EQ(h.engine().settings().getInt("mute"), 1);
  }
  app::Harness again(cfg);
  EXPECT_TRUE(again.engine().audio().muted());
}

}  // namespace
