/*
 * Decides whether a request may go by topping up its key's bucket for the time passed and taking
 * one token. One mutex covers the whole map, so callers on several threads take turns.
 */
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace srv {

bool RateLimiter::take(const std::string& key, double perMinute, double now, int* retryAfter) {
  if (perMinute <= 0) return true;  // no limit
  const double burst = std::max(1.0, perMinute), perSecond = perMinute / 60.0;
  std::lock_guard<std::mutex> lock(m_);
  if (buckets_.size() >= kMaxKeys && !buckets_.count(key)) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double refilled = it->second.tokens + (now - it->second.at) * perSecond;
      it = refilled >= burst ? buckets_.erase(it) : std::next(it);
    }
    if (buckets_.size() >= kMaxKeys) buckets_.clear();
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst, now});
  Bucket& b = it->second;
  if (!fresh) b.tokens = std::min(burst, b.tokens + std::max(0.0, now - b.at) * perSecond);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  // At 30 a minute, a bucket with 0.25 tokens needs 0.75 more at 0.5 a second: 1.5 s, rounded up
  // to 2.
  if (retryAfter)
    *retryAfter = std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond)));
  return false;
}

}  // namespace srv
