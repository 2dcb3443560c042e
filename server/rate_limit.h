#pragma once
// Token buckets by key ("addr:127.0.0.1/register", "player:17/submit"): each allows `perMinute`
// requests a minute with a burst of as many, refilled continuously. The limits are per front
// process; with several fronts, the address limits belong to the proxy in front of them
// (server/README.md).
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv {

class RateLimiter {
 public:
  // At most this many keys are remembered; past it, the buckets that have refilled are dropped
  // (they hold nothing a new bucket would not), and if none has, every bucket is.
  static constexpr size_t kMaxKeys = 200000;
  // True when the request may go; otherwise *retryAfter says in how many seconds one may.
  bool take(const std::string& key, double perMinute, double now, int* retryAfter);

 private:
  struct Bucket {
    double tokens, at;
  };
  std::mutex m_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace srv
