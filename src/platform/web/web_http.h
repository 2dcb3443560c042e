#pragma once
// HTTP in the browser: the page's fetch(), which runs beside the game without threads. Each
// exchange is kept by the page under a number until poll() finds it finished and takes its
// answer. May use emscripten and the platform seam only.
#include <map>

#include "platform/platform.h"

namespace plat {

class WebHttp : public Http {
 public:
  void send(HttpRequest request, Done done) override;
  void poll() override;
  size_t pending() const override { return open_.size(); }

 private:
  std::map<int, Done> open_;
  int next_ = 1;
};

WebHttp& webHttp();

}  // namespace plat
