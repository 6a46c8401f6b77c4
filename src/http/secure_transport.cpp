/*
 * Redirects plain requests from other machines to HTTPS and marks cookies Secure. The Host value
 * passes through hostName before it enters the redirect address, and a missing or unusable one
 * gets a 400 instead.
 */
#include "http/secure_transport.h"

#include "core/strings.h"
#include "http/helpers.h"

namespace http {

std::optional<std::string> hostName(const std::string& hostHeader) {
  std::string host = hostHeader;
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close == std::string::npos) return std::nullopt;
    std::string rest = host.substr(close + 1);
    // The brackets stay, so "[::1]:80" gives "[::1]", ready to be followed by a new port.
    host = host.substr(0, close + 1);
    if (!rest.empty() && !rest.starts_with(":")) return std::nullopt;
  } else if (auto colon = host.find(':'); colon != std::string::npos) {
    host.resize(colon);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '[' || c == ']' || c == ':';
    if (!ok) return std::nullopt;
  }
  return host;
}

std::optional<Response> answerForPlainRequest(const Request& req, const std::string& target, int httpsPort) {
  if (isLoopback(req)) return std::nullopt;
  Response res;
  auto host = hostName(req.header("Host"));
  if (!host || !target.starts_with("/")) {
    res.status = 400;
    res.setContent("400 bad request: use HTTPS\n", "text/plain; charset=utf-8");
  } else {
    redirect(res, "https://" + *host + ":" + std::to_string(httpsPort) + target, 308);
  }
  res.setHeader("Connection", "close");
  return res;
}

void markCookiesSecure(Response& res) {
  for (auto& [name, value] : res.headers) {
    // Lowercasing finds the attribute in any case, so a cookie already marked is not marked twice.
    if (sameHeaderName(name, "Set-Cookie") && str::lower(value).find("; secure") == std::string::npos)
      value += "; Secure";
  }
}

}  // namespace http
