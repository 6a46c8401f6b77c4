// How the transport judges a request head before the server library reads it,
// and what it does to plain requests and cookies while HTTPS is served.
#include <gtest/gtest.h>

#include "http/request_head.h"
#include "http/secure_transport.h"

using http::HeadVerdict;

// A line is judged as soon as it is complete: "GARBAGE" with its line end is already malformed,
// while "GET / HTT" could still become valid and is only incomplete. Bare LF line ends and a blank
// line before the request are accepted, folded headers and a lone CR are not.
TEST(RequestHead, VerdictsForHeadsAsClientsSendThem) {
  struct Case {
    std::string head;
    HeadVerdict verdict;
  };
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", HeadVerdict::Complete},
      {"\r\nGET / HTTP/1.0\n\n", HeadVerdict::Complete},
      {"POST /x?y=1 HTTP/1.1\r\nContent-Length:  12 \r\n\r\nbody follows", HeadVerdict::Complete},
      {"GET / HTTP/1.1\r\nHost: a\r\n", HeadVerdict::Incomplete},
      {"GET / HTT", HeadVerdict::Incomplete},
      {"", HeadVerdict::Incomplete},
      {"GET\r\n\r\n", HeadVerdict::Malformed},
      {"GARBAGE\r\n", HeadVerdict::Malformed},
      {" GET / HTTP/1.1\r\n\r\n", HeadVerdict::Malformed},
      {"GET /a b HTTP/1.1\r\n\r\n", HeadVerdict::Malformed},
      {"GET /\x01 HTTP/1.1\r\n\r\n", HeadVerdict::Malformed},
      {"G(T / HTTP/1.1\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/1.1\r\nBad Header\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", HeadVerdict::Malformed},
      {"GET / HTTP/2.0\r\n\r\n", HeadVerdict::VersionUnsupported},
      {"GET / FTP/1.1\r\n\r\n", HeadVerdict::Malformed},
  };
  // The limit of 1024 is above the length of each head in the table, so size plays no part in
  // these verdicts.
  for (const auto& c : cases) EXPECT_EQ(http::judgeHead(c.head, 1024), c.verdict) << c.head;
  // Over the limit without an end: too large; the same head within a larger limit is fine.
  const std::string big = "GET / HTTP/1.1\r\nX: " + std::string(100, 'a') + "\r\n\r\n";
  // The head is 123 bytes long: 16 for the request line, 3 for the header name, 100 for the value
  // and 4 for the line ends.
  EXPECT_EQ(http::judgeHead(big, 64), HeadVerdict::TooLarge);
  // The first 60 bytes are still under the limit of 64, so the rest may yet arrive.
  EXPECT_EQ(http::judgeHead(big.substr(0, 60), 64), HeadVerdict::Incomplete);
  // The limit is inclusive: a head of exactly that size is complete.
  EXPECT_EQ(http::judgeHead(big, big.size()), HeadVerdict::Complete);
}

// Loopback peers are served over plain HTTP. Others get a 308, which keeps the method and body, to
// the same host, path and query with the port replaced by 8443. A missing or invalid host gives
// 400, since no target can be built from it.
TEST(SecureTransport, PlainRequestsFromOtherMachinesAreSentToHttps) {
  struct Case {
    std::string peer, host;
    int status;  // 0: served as it is
    std::string location;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "localhost:8080", 0, ""},
      {"::1", "[::1]:8080", 0, ""},
      {"192.168.0.20", "192.168.0.5:8080", 308, "https://192.168.0.5:8443/a?b=1"},
      {"192.168.0.20", "escritorio", 308, "https://escritorio:8443/a?b=1"},
      {"fd00::7", "[fd00::1]:8080", 308, "https://[fd00::1]:8443/a?b=1"},
      {"192.168.0.20", "evil.example/x", 400, ""},
      {"192.168.0.20", "", 400, ""},
  };
  for (const auto& c : cases) {
    http::Request req;
    req.peer = c.peer;
    // An empty host in the table stands for a request with no Host header at all.
    if (!c.host.empty()) req.headers.emplace_back("Host", c.host);
    auto answer = http::answerForPlainRequest(req, "/a?b=1", 8443);
    if (c.status == 0) {
      EXPECT_FALSE(answer) << c.peer;
      continue;
    }
    // Stops the test here if there is no answer, because the lines below dereference it.
    ASSERT_TRUE(answer) << c.peer << " " << c.host;
    EXPECT_EQ(answer->status, c.status) << c.host;
    EXPECT_EQ(answer->header("Location"), c.location) << c.host;
  }
}

// Secure is appended only where it is absent, so the second cookie must not get it twice. Headers
// of other names stay as they were.
TEST(SecureTransport, EveryCookieSetOverTlsIsSecure) {
  http::Response res;
  res.addHeader("Set-Cookie", "varlo_session=abc; Path=/; HttpOnly");
  res.addHeader("Set-Cookie", "varlo_lang=en; Path=/; Secure");
  res.addHeader("X-Other", "value");
  http::markCookiesSecure(res);
  std::vector<std::string> cookies;
  for (const auto& [name, value] : res.headers)
    if (name == "Set-Cookie") cookies.push_back(value);
  // Comparing the whole list also checks that the two cookies remain separate headers in their
  // original order.
  EXPECT_EQ(cookies, (std::vector<std::string>{"varlo_session=abc; Path=/; HttpOnly; Secure", "varlo_lang=en; Path=/; Secure"}));
  EXPECT_EQ(res.header("X-Other"), "value");
}
