#pragma once
// HTTP on the desktop and in headless runs: libcurl on one worker thread of its own, started
// with the first request. Exchanges run one after another in the order sent; their answers wait
// in a list until the game's thread collects them with poll(). May use libcurl and the platform
// seam only.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace plat {

class CurlHttp : public Http {
 public:
  CurlHttp() = default;
  ~CurlHttp() override;  // ends an exchange under way at once and joins the worker
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  void send(HttpRequest request, Done done) override;
  void poll() override;
  size_t pending() const override;

  // The exchange itself, on the calling thread (the worker's body; tests call it directly).
  // `stop` is checked while it runs: when it turns true the exchange ends with status 0.
  static HttpResponse perform(const HttpRequest& request, const std::atomic<bool>* stop = nullptr);

 private:
  struct Job {
    HttpRequest request;
    Done done;
    HttpResponse response;
  };
  void work();

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Job> waiting_, finished_;
  size_t inFlight_ = 0;  // sent and not yet handed back
  std::atomic<bool> stop_ = false;
  std::thread worker_;
};

// The one the desktop and headless back-ends hand out.
CurlHttp& curlHttp();

}  // namespace plat
