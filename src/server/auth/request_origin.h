#pragma once
// Who may act on the books through a browser: requests that change state must
// come from a page of this program, and every request must name this machine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace security {

// What a browser says about where a request was made.
struct RequestOrigin {
  std::optional<std::string> secFetchSite;  // Sec-Fetch-Site
  std::optional<std::string> origin;        // Origin
  std::string host;                         // Host
};

// True when the browser reports that another site (or another port of this
// host) made the request. Requests that carry neither header (scripts,
// command-line clients, older browsers typing an address) are not refused.
bool comesFromOtherOrigin(const RequestOrigin& r);

// The host name part of a Host header value, lower case, without port or the
// brackets of an IPv6 literal ("[::1]:8080" -> "::1").
std::string hostName(std::string_view hostHeader);

// True when the Host header names this machine: localhost, an IP address
// literal, or one of ownNames (the machine's name and any configured names).
// A page on a name that an attacker points at this machine is refused.
bool isOwnHost(std::string_view hostHeader, const std::vector<std::string>& ownNames);

}  // namespace security
