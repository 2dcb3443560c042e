// F11 must really fill the screen, which only the window system can tell: under a bare X server
// (no window manager) SDL reports the display's size for a window that never changed. These run
// the real thing in a private Xvfb, and are skipped, saying so, where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_display.h"

// g++ says so with a macro of its own, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HERORUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HERORUN_ASAN 1
#endif
#endif
#ifdef HERORUN_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// An X server of its own for one test, on a display number it picks itself (-displayfd).
class PrivateXServer {
 public:
  PrivateXServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      // -terminate: the server goes with its last client, should this test die first.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-terminate", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return display_; }  // empty: no server

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window on the private display through SDL's X11 driver; the drivers go back afterwards.
class BareXServer : public ::testing::Test {
 protected:
  static constexpr int kScreenW = 1024, kScreenH = 640;
  void SetUp() override {
    if (!server_.display().empty()) {
      setenv("DISPLAY", server_.display().c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
  }
  void TearDown() override {
    display_.reset();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  PrivateXServer server_{kScreenW, kScreenH};
  std::unique_ptr<plat::SdlDisplay> display_;
};

TEST_F(BareXServer, F11CoversTheDisplayAndGivesTheWindowBack) {
  if (server_.display().empty()) GTEST_SKIP() << "needs Xvfb (apt-get install xvfb)";
  std::string problem;
  {
#ifdef HERORUN_ASAN
    // SDL's start on X11 leaves D-Bus's and the GL driver's own allocations for the life of the
    // process; they are not the game's to free.
    __lsan::ScopedDisabler theirs;
#endif
    display_ = plat::SdlDisplay::open(960, 540, "full screen test", &problem);
    ASSERT_TRUE(display_) << problem;
  }
  const std::array<int, 4> before = display_->place();
  ASSERT_GT(before[2], 0);
  ASSERT_LT(before[2], kScreenW);  // a window, not the whole screen, to begin with
  const std::array<int, 4> screen = {0, 0, kScreenW, kScreenH};
  // Twice round: the second time starts from a window that was given back.
  for (int round = 0; round < 2; ++round) {
    const std::string note = display_->setFullscreen(true);
    EXPECT_TRUE(display_->isFullscreen());
    EXPECT_EQ(display_->place(), screen) << "round " << round << ": " << note;
    EXPECT_NE(note.find("no window manager"), std::string::npos) << note;
    EXPECT_NE(note.find("covers the 1024x640 display"), std::string::npos) << note;
    // Touches land where the picture is: SDL's idea of the window agrees with the screen's.
    const eng::Vec2 centre = display_->windowToFrame(kScreenW / 2, kScreenH / 2);
    EXPECT_NEAR(centre.x, 480, 1.5f);
    EXPECT_NEAR(centre.y, 270, 1.5f);

    EXPECT_EQ(display_->setFullscreen(false), "");
    EXPECT_FALSE(display_->isFullscreen());
    EXPECT_EQ(display_->place(), before) << "round " << round;
  }
}

// The window is made hidden, so the GL driver's first-use work happens before play (black frames
// handed over while nobody sees them); it must still be on the screen when open() returns, and
// take the game's frames from the first.
TEST_F(BareXServer, TheWindowIsShownWhenOpenReturns) {
  if (server_.display().empty()) GTEST_SKIP() << "needs Xvfb (apt-get install xvfb)";
  std::string problem;
  {
#ifdef HERORUN_ASAN
    __lsan::ScopedDisabler theirs;
#endif
    display_ = plat::SdlDisplay::open(320, 180, "shown test", &problem);
    ASSERT_TRUE(display_) << problem;
  }
  const Uint32 flags = SDL_GetWindowFlags(display_->window());
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  EXPECT_FALSE(flags & SDL_WINDOW_HIDDEN);
  std::vector<uint32_t> frame(320 * 180, 0x00FF8000u);
  display_->present(frame.data(), 320 * 4);
  const std::array<int, 4> place = display_->place();
  EXPECT_EQ(place[2], 320);
  EXPECT_EQ(place[3], 180);
}

}  // namespace
