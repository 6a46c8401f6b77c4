/*
 * Keeps a queue of failure times per key, in a map guarded by mu_. recordFailure appends to the
 * login's and the address's queues, and retryAfter drops expired entries and derives the wait from
 * the rest. The private helpers take no lock, so their callers must hold mu_.
 */
#include "server/auth/login_throttle.h"

#include <algorithm>

#include "core/strings.h"

namespace security {

namespace {

// The prefixes keep a login that looks like an address from sharing that address's count.
std::string loginKey(const std::string& login) { return "login:" + str::lower(str::trim(login)); }
std::string addressKey(const std::string& address) { return "addr:" + address; }

}  // namespace

std::chrono::seconds LoginThrottle::waitFor(Failures& f, Clock::time_point now) const {
  while (!f.times.empty() && now - f.times.front() >= limits_.window) f.times.pop_front();
  if (f.times.size() < limits_.allowedFailures) return std::chrono::seconds{0};
  // The delay doubles with each failure beyond the allowance, up to the cap.
  std::size_t extra = f.times.size() - limits_.allowedFailures;
  auto delay = limits_.firstDelay;
  // With the default limits, 5 failures give 1 s, 6 give 2 s, and 10 give 32 s, cut to 30 s.
  // Stopping at the cap also keeps the doubling from overflowing.
  for (std::size_t i = 0; i < extra && delay < limits_.maxDelay; ++i) delay *= 2;
  delay = std::min(delay, limits_.maxDelay);
  auto until = f.times.back() + delay;
  if (now >= until) return std::chrono::seconds{0};
  // Rounded up because zero means "go ahead": 200 ms left is reported as 1 s.
  auto left = std::chrono::ceil<std::chrono::seconds>(until - now);
  return std::max(left, std::chrono::seconds{1});
}

std::chrono::seconds LoginThrottle::retryAfter(const std::string& login, const std::string& address,
                                               Clock::time_point now) {
  std::lock_guard lock(mu_);
  std::chrono::seconds wait{0};
  for (const auto& key : {loginKey(login), addressKey(address)}) {
    auto it = failures_.find(key);
    if (it != failures_.end()) wait = std::max(wait, waitFor(it->second, now));
  }
  return wait;
}

void LoginThrottle::note(const std::string& key, Clock::time_point now) {
  auto& times = failures_[key].times;
  times.push_back(now);
  // Only the failures inside the window matter, and never more of them than
  // it takes to reach the cap.
  while (times.size() > limits_.allowedFailures + 32) times.pop_front();
}

void LoginThrottle::recordFailure(const std::string& login, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mu_);
  // One failure can add two keys, so room for both is made before inserting.
  if (failures_.size() + 2 > limits_.maxKeys) forgetStale(now);
  note(loginKey(login), now);
  note(addressKey(address), now);
}

void LoginThrottle::recordSuccess(const std::string& login) {
  std::lock_guard lock(mu_);
  failures_.erase(loginKey(login));
}

void LoginThrottle::forgetStale(Clock::time_point now) {
  std::erase_if(failures_, [&](const auto& kv) {
    return kv.second.times.empty() || now - kv.second.times.back() >= limits_.window;
  });
  // Still full: forget the keys whose last failure is oldest.
  while (failures_.size() + 2 > limits_.maxKeys) {
    // Calling back() is valid here because keys with empty queues were erased above.
    auto oldest = std::min_element(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) {
      return a.second.times.back() < b.second.times.back();
    });
    failures_.erase(oldest);
  }
}

}  // namespace security
