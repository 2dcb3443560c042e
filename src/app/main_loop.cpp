// The desktop's program: the command line, a session on the desktop or headless back-end, its
// loop until the run is over, and its exit status.
#include <cstdio>
#include <cstdlib>

#include "app/cli.h"
#include "app/session.h"
#include "engine/render/renderer.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace app {

int runMain(int argc, char** argv) {
  Options opt;
  std::string out, err;
  if (auto status = parseCommandLine(argc, argv, opt, &out, &err)) {
    if (!out.empty()) std::fputs(out.c_str(), stdout);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
    return *status;
  }
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  const bool headless = opt.headless;
  if (headless) plat::headless().keepOffDevices();
  plat::Platform& platform =
      headless ? static_cast<plat::Platform&>(plat::headless()) : plat::sdl();
  eng::Renderer::useDiskCache(true);
  err.clear();
  std::unique_ptr<Session> session = Session::open(std::move(opt), platform, &err);
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  if (!session) return 2;
  while (session->pass()) {
  }
  const int status = session->finish();
#if !HERORUN_FULL_TEARDOWN
  // A headless run holds no window or sound device, every setting was written when it changed
  // and the report is out: what is left in memory goes with the process, which ends sooner
  // without taking the whole game apart first. (Sanitizer builds take it apart, so leaks show.)
  if (!session->windowed()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
#endif
  return status;
}

}  // namespace app
