#include <gtest/gtest.h>

#include "server/auth/login_throttle.h"

using security::LoginThrottle;
using namespace std::chrono_literals;

namespace {

struct ThrottleFixture : ::testing::Test {
  LoginThrottle throttle;
  LoginThrottle::Clock::time_point t0 = LoginThrottle::Clock::time_point{} + 1000h;

  void fail(const std::string& login, const std::string& addr, std::chrono::seconds at) {
    throttle.recordFailure(login, addr, t0 + at);
  }
};

}  // namespace

TEST_F(ThrottleFixture, FiveFailuresAreFreeThenTheDelayGrowsToTheCap) {
  for (int i = 0; i < 4; ++i) fail("ana", "10.0.0.1", 0s);
  EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.1", t0), 0s);
  fail("ana", "10.0.0.1", 0s);
  EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.1", t0), 1s);
  EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.1", t0 + 1s), 0s);

  // Each further failure doubles the wait: 2, 4, 8, 16, 30, 30.
  std::vector<std::chrono::seconds> want = {2s, 4s, 8s, 16s, 30s, 30s};
  auto at = 1s;
  for (auto w : want) {
    fail("ana", "10.0.0.1", at);
    EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.1", t0 + at), w);
    at += w;
    EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.1", t0 + at), 0s);
  }
}

TEST_F(ThrottleFixture, CountsPerLoginAndPerAddress) {
  // Five logins guessed from one address lock that address for every login.
  for (const char* login : {"a", "b", "c", "d", "e"}) fail(login, "10.0.0.9", 0s);
  EXPECT_GT(throttle.retryAfter("zed", "10.0.0.9", t0), 0s);
  EXPECT_EQ(throttle.retryAfter("zed", "10.0.0.8", t0), 0s);

  // One login guessed from five addresses locks that login everywhere, whatever its case.
  for (const char* addr : {"1", "2", "3", "4", "5"}) fail("Admin", addr, 100s);
  EXPECT_GT(throttle.retryAfter(" admin", "10.0.0.7", t0 + 100s), 0s);
}

TEST_F(ThrottleFixture, SuccessResetsTheLoginAndTheWindowForgets) {
  for (int i = 0; i < 5; ++i) fail("ana", "10.0.0.1", 0s);
  throttle.recordSuccess("ana");
  // The address still counts its failures.
  EXPECT_GT(throttle.retryAfter("ana", "10.0.0.1", t0), 0s);
  EXPECT_EQ(throttle.retryAfter("ana", "10.0.0.2", t0), 0s);

  for (int i = 0; i < 5; ++i) fail("bia", "10.0.0.3", 0s);
  EXPECT_GT(throttle.retryAfter("bia", "10.0.0.3", t0), 0s);
  EXPECT_EQ(throttle.retryAfter("bia", "10.0.0.3", t0 + 15min), 0s);
  fail("bia", "10.0.0.3", 15min);  // the old failures left the window: this is the first again
  EXPECT_EQ(throttle.retryAfter("bia", "10.0.0.3", t0 + 15min), 0s);
}

TEST(LoginThrottle, MemoryStaysBounded) {
  LoginThrottle::Limits limits;
  limits.maxKeys = 50;
  LoginThrottle throttle(limits);
  auto t0 = LoginThrottle::Clock::time_point{} + 1000h;
  for (int i = 0; i < 1000; ++i) throttle.recordFailure("user" + std::to_string(i), "10.0.0.1", t0 + std::chrono::seconds(i));
  // The newest keys are kept: the shared address is still locked.
  EXPECT_GT(throttle.retryAfter("new", "10.0.0.1", t0 + 1000s), 0s);
}
