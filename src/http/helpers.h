#pragma once
// Request parsing, redirects, cookies and small answers shared by every handler.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/fields.h"
#include "http/request.h"
#include "http/response.h"

namespace http {

// The parts of a request that fields are read from.
enum class Part { Body, Query };
// The request's fields from the given parts, the first part winning.
Fields fields(const Request& req, std::initializer_list<Part> order);
Fields fields(const Request& req, const std::vector<Part>& order);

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
// Encoded JSON object followed by a newline; the routes whose pages declare
// the character set pass kJsonUtf8.
inline constexpr const char* kJson = "application/json";
inline constexpr const char* kJsonUtf8 = "application/json; charset=utf-8";
void sendJson(http::Response& res, const nlohmann::ordered_json& body, int status = 200,
              const std::string& contentType = kJson);

// What marks a request as made by page script that wants JSON back. Each
// route keeps the marks its page sends; X-Requested-With: XMLHttpRequest
// always counts.
struct ScriptMarks {
  bool postOnly = false;                     // only a POST can ask
  enum class Accept { Contains, Exact, Ignored } accept = Accept::Contains;  // Accept naming application/json
  std::vector<Part> ajaxField = {Part::Body, Part::Query};  // where ajax=1 is read (none: not read)
};
bool wantsJson(const http::Request& req, const ScriptMarks& marks = {});

// Framing, sniffing and referrer headers, on pages, files and errors alike.
void addProtectionHeaders(http::Response& res);

// True when the peer is this machine (127.0.0.0/8 or ::1).
bool isLoopback(const http::Request& req);

}  // namespace http
