#pragma once
// The HTTP front: cpp-httplib's server feeding the Api. Stateless but for the rate limits' buckets;
// any number of copies can run behind one proxy.
#include <memory>
#include <string>

#include "api.h"

namespace httplib {
class Server;
}

namespace srv {

struct FrontOptions {
  std::string bind = "127.0.0.1";
  int port = 8080;  // 0: any free port (bound() says which)
  int threads = 8;
  std::string allowOrigin = "*";
  bool logRequests = false;
};

class Front {
 public:
  Front(Api& api, const Limits& limits, FrontOptions opt);
  ~Front();
  // Binds; false with one line in *why when it cannot.
  bool bind(std::string* why);
  int bound() const { return port_; }
  void run();  // serves until stop()
  void stop();

 private:
  Api& api_;
  Limits limits_;
  FrontOptions opt_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> svr_;
};

}  // namespace srv
