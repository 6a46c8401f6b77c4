#pragma once
// What serving HTTPS beside plain HTTP changes for each request: a plain
// request from another machine is sent to the HTTPS port (passwords and books
// do not cross the network in clear), and cookies set over TLS are marked
// Secure. Loopback clients (the application's own window) stay on plain HTTP.
#include <optional>
#include <string>

#include "http/request.h"
#include "http/response.h"

namespace http {

// The answer to a plain request while HTTPS is served on httpsPort: a redirect
// of target ("/path?query" as sent) for a client on another machine, nothing
// (serve it) for a loopback client.
std::optional<Response> answerForPlainRequest(const Request& req, const std::string& target, int httpsPort);

// Adds Secure to every cookie the answer sets.
void markCookiesSecure(Response& res);

// The host name of a Host header value ("name", "name:port", "[v6]:port"),
// or nullopt when it holds anything a host name cannot.
std::optional<std::string> hostName(const std::string& hostHeader);

}  // namespace http
