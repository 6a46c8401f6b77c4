// Slow clients against the real executable: a head that trickles in forever
// is cut off, on a new connection and on a kept-alive one, and a crowd of slow
// clients from many addresses (more than the server's connection limit) does
// not keep a client that sends its request at once from being answered.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/http_server.h"
#include "support/raw_http.h"

using namespace std::chrono_literals;
using testing_support::RawConnection;
using testing_support::TestServer;

namespace {

// Sends a header line every half second until the server ends the exchange,
// for at most a minute; returns the answer the server gave, if any. The
// connection is then closed either way (RawConnection::closed).
std::optional<RawConnection::Answer> trickleUntilCut(RawConnection& conn) {
  for (int line = 0; line < 120; ++line) {
    if (!conn.send("X-Slow-" + std::to_string(line) + ": 1\r\n")) return std::nullopt;
    if (auto a = conn.read(500ms)) return a;
    if (conn.closed()) return std::nullopt;
  }
  return std::nullopt;
}

// Loopback addresses other than 127.0.0.1, one per client.
std::string address(int i) { return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250); }

const std::string kPing = "GET /api/ping HTTP/1.1\r\nHost: localhost\r\n\r\n";

}  // namespace

TEST(SlowClients, AHeadThatKeepsTricklingIsCutOff) {
  TestServer s;
  RawConnection conn("127.0.0.1", s.port, "127.0.0.2");
  ASSERT_TRUE(conn.send("GET /api/ping HTTP/1.1\r\nHost: localhost\r\n"));
  auto answer = trickleUntilCut(conn);
  ASSERT_TRUE(answer) << "the server kept reading a head that never ended";
  EXPECT_EQ(answer->status, 408);
  EXPECT_EQ(answer->header("X-Content-Type-Options"), "nosniff");
  EXPECT_TRUE(conn.closedWithin(2s));
}

TEST(SlowClients, TheNextHeadOnAKeptAliveConnectionIsCutOffToo) {
  TestServer s;
  RawConnection conn("127.0.0.1", s.port, "127.0.0.3");
  ASSERT_TRUE(conn.send(kPing));
  auto first = conn.read(2s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  ASSERT_TRUE(conn.send("GET /api/ping HTTP/1.1\r\nHost: localhost\r\n"));
  EXPECT_FALSE(trickleUntilCut(conn));
  EXPECT_TRUE(conn.closed()) << "the server kept reading a second head that never ended";
}

TEST(SlowClients, ACrowdOfSlowClientsDoesNotKeepANewClientWaiting) {
  TestServer s;
  // More than the server's 512 connections, each from its own address.
  constexpr int kSlowClients = 600;
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (int i = 0; i < kSlowClients; ++i) {
    auto conn = std::make_unique<RawConnection>("127.0.0.1", s.port, address(i + 10));
    ASSERT_TRUE(conn->connected()) << i;
    ASSERT_TRUE(conn->send("GET /api/ping HTTP/1.1\r\nHost: localhost\r\nX-Slow: 1\r\n")) << i;
    crowd.push_back(std::move(conn));
  }
  // The newest client of all, from the window's own address.
  for (int attempt = 0; attempt < 3; ++attempt) {
    RawConnection probe("127.0.0.1", s.port);
    ASSERT_TRUE(probe.send(kPing));
    auto a = probe.read(1s);
    ASSERT_TRUE(a) << "a client that sent its request at once waited over a second behind " << kSlowClients
                   << " slow clients (attempt " << attempt + 1 << ")";
    EXPECT_EQ(a->status, 200);
  }
}
