#pragma once
// Request parsing, redirects, cookies and small answers shared by every handler.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/request.h"
#include "http/response.h"

namespace http {

// Values of a form field: the posted body (url-encoded or multipart) first,
// then the query string, as a browser form round-trip expects.
std::vector<std::string> formValues(const http::Request& req, const std::string& name);
std::string formValue(const http::Request& req, const std::string& name);
// True when the posted body or the query holds the field at all (even empty).
bool hasFormField(const http::Request& req, const std::string& name);

// Values from the query string only.
std::vector<std::string> queryValues(const http::Request& req, const std::string& name);
std::string queryValue(const http::Request& req, const std::string& name);
// The raw query string (without "?").
std::string rawQuery(const http::Request& req);

// Parses "a=1&b=2" with percent and plus decoding.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view text);
std::string urlDecode(std::string_view s, bool plusAsSpace);

std::optional<std::string> cookie(const http::Request& req, const std::string& name);

struct Cookie {
  std::string name;
  std::string value;
  std::string path = "/";
  bool httpOnly = false;
  std::optional<long> maxAge;        // 0 or less writes Max-Age=0
  std::optional<std::string> expires;  // HTTP date
  std::string sameSite = "Lax";
};
void addCookie(http::Response& res, const Cookie& c);

// Sets a header unless the value holds a control character.
void setHeader(http::Response& res, const std::string& name, const std::string& value);

void redirect(http::Response& res, const std::string& location, int status = 303);

// Writes exactly body, without a newline.
void sendRaw(http::Response& res, int status, const std::string& body, const std::string& contentType);
// Encoded JSON object followed by a newline.
void sendJson(http::Response& res, const nlohmann::ordered_json& body, int status = 200);

// A request made by page script that wants JSON back.
bool wantsJson(const http::Request& req);

// Framing, sniffing and referrer headers, on pages, files and errors alike.
void addProtectionHeaders(http::Response& res);

// True when the peer is this machine (127.0.0.0/8 or ::1).
bool isLoopback(const http::Request& req);

}  // namespace http
