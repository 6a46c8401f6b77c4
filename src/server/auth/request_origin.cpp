/*
 * Judges header values without shared state: comesFromOtherOrigin looks at where the request was
 * made, isOwnHost at which machine it names, using hostName to drop the port.
 */
#include "server/auth/request_origin.h"

#include <arpa/inet.h>

#include "core/strings.h"

namespace security {

bool comesFromOtherOrigin(const RequestOrigin& r) {
  // When present, this header settles the matter and Origin is not consulted; "same-site" counts
  // as another origin.
  if (r.secFetchSite) {
    std::string site = str::lower(str::trim(*r.secFetchSite));
    return site != "same-origin" && site != "none";
  }
  if (r.origin) return str::lower(str::trim(*r.origin)) != "http://" + str::lower(str::trim(r.host));
  return false;
}

std::string hostName(std::string_view hostHeader) {
  std::string h = str::lower(str::trim(hostHeader));
  if (h.starts_with("[")) {
    auto close = h.find(']');
    if (close == std::string::npos) return "";
    std::string rest = h.substr(close + 1);
    // Only a port may follow the bracket, so "[::1]x" yields no name and isOwnHost refuses it.
    if (!rest.empty() && !rest.starts_with(":")) return "";
    return h.substr(1, close - 1);
  }
  if (auto colon = h.find(':'); colon != std::string::npos) h.resize(colon);
  return h;
}

namespace {

// Brackets choose the address family; 16 bytes hold the larger one, IPv6.
bool isIpLiteral(const std::string& name, bool bracketed) {
  unsigned char buf[16];
  if (bracketed) return inet_pton(AF_INET6, name.c_str(), buf) == 1;
  return inet_pton(AF_INET, name.c_str(), buf) == 1;
}

}  // namespace

bool isOwnHost(std::string_view hostHeader, const std::vector<std::string>& ownNames) {
  std::string header = str::trim(hostHeader);
  // Browsers always send Host; a client that sends none is not a web page.
  if (header.empty()) return true;
  std::string name = hostName(header);
  if (name.empty()) return false;
  if (name == "localhost" || isIpLiteral(name, header.starts_with("["))) return true;
  for (const auto& own : ownNames)
    if (!own.empty() && name == str::lower(str::trim(own))) return true;
  return false;
}

}  // namespace security
