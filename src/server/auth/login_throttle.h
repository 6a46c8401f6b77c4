#pragma once
// Slows down password guessing. Failures are counted per login and per peer
// address over a sliding window; once either count reaches the allowance, the
// next attempt is refused until a delay has passed, and every further failure
// doubles that delay up to a cap. Refusing (rather than sleeping) keeps a
// guesser from tying up the server's workers.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace security {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t allowedFailures = 5;
    std::chrono::seconds window{15 * 60};
    std::chrono::seconds firstDelay{1};
    std::chrono::seconds maxDelay{30};
    // Keys kept at most; beyond it the stalest are forgotten first.
    std::size_t maxKeys = 10000;
  };

  LoginThrottle() = default;
  explicit LoginThrottle(Limits limits) : limits_(limits) {}

  // Zero when an attempt may go ahead now; otherwise how long to wait.
  std::chrono::seconds retryAfter(const std::string& login, const std::string& address, Clock::time_point now);

  void recordFailure(const std::string& login, const std::string& address, Clock::time_point now);
  // A correct password clears the count of that login; the address keeps its
  // count so one valid account cannot be used to keep guessing others.
  void recordSuccess(const std::string& login);

 private:
  struct Failures {
    std::deque<Clock::time_point> times;
  };
  std::chrono::seconds waitFor(Failures& f, Clock::time_point now) const;
  void note(const std::string& key, Clock::time_point now);
  void forgetStale(Clock::time_point now);

  Limits limits_;
  std::mutex mu_;
  std::unordered_map<std::string, Failures> failures_;
};

}  // namespace security
