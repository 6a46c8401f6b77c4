/*
 * Checks, through tables of header values, when a request counts as coming from another origin and
 * when its Host counts as the server's own. The tests share no state and call the functions
 * directly, without a running server.
 */
#include <gtest/gtest.h>

#include "server/auth/request_origin.h"

using security::RequestOrigin;

// An absent header (nullopt) differs from an empty one: no Sec-Fetch-Site falls back to Origin,
// while an empty value is refused. Origin must then match scheme, host and port, ignoring case,
// and a request with neither header is accepted.
TEST(RequestOrigin, OtherOriginTable) {
  struct Case {
    std::optional<std::string> site;
    std::optional<std::string> origin;
    bool refused;
  };
  const std::string host = "localhost:8080";
  const std::vector<Case> cases = {
      {"same-origin", std::nullopt, false},
      {"none", std::nullopt, false},
      {"cross-site", std::nullopt, true},
      {"same-site", std::nullopt, true},
      {"Same-Origin", std::nullopt, false},
      {"", std::nullopt, true},
      // Sec-Fetch-Site decides when present, whatever Origin says.
      {"same-origin", "http://evil.example", false},
      {"cross-site", "http://localhost:8080", true},
      {std::nullopt, "http://localhost:8080", false},
      {std::nullopt, "HTTP://LOCALHOST:8080", false},
      {std::nullopt, "http://localhost:8081", true},
      {std::nullopt, "https://localhost:8080", true},
      {std::nullopt, "null", true},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(security::comesFromOtherOrigin({c.site, c.origin, host}), c.refused)
        << c.site.value_or("(none)") << " / " << c.origin.value_or("(none)");
}

// IP addresses pass without being listed, but names must match localhost or an entry of own in
// full, ignoring case and port. A longer name that merely starts with an accepted one fails, and
// IPv6 needs its brackets.
TEST(RequestOrigin, OwnHostTable) {
  const std::vector<std::string> own = {"escritorio", "Caixa.Local"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"localhost", true},          {"localhost:8080", true},     {"LOCALHOST:1", true},
      {"127.0.0.1:8080", true},     {"192.168.0.10", true},       {"[::1]:8080", true},
      {"[::1]", true},              {"escritorio:8080", true},    {"caixa.local", true},
      {"", true},                   {"evil.example:8080", false}, {"localhost.evil.example", false},
      {"127.0.0.1.nip.io", false},  {"[::1", false},              {"[evil]:80", false},
      {"::1", false},               {"[::1]x", false},            {"escritorio.evil", false},
  };
  for (const auto& [host, ok] : cases) EXPECT_EQ(security::isOwnHost(host, own), ok) << host;
}

// The result is lower case, without port, brackets or surrounding spaces.
TEST(RequestOrigin, HostName) {
  EXPECT_EQ(security::hostName("Localhost:8080"), "localhost");
  EXPECT_EQ(security::hostName("[::1]:8080"), "::1");
  EXPECT_EQ(security::hostName(" example "), "example");
}
