/*
 * Turns the raw parts of a request into decoded fields and cookies, and writes the common kinds of
 * answer into a Response. The form and query getters all go through fields(), which lists the
 * parts in order of precedence, so body before query is decided by the caller's list. The
 * functions keep no state between calls: each getter builds its fields again from the request.
 * Values bound for a header are checked for control characters where they may come from outside.
 */
#include "http/helpers.h"

#include "core/strings.h"

namespace http {

std::string urlDecode(std::string_view s, bool plusAsSpace) {
  std::string out;
  out.reserve(s.size());
  auto hexVal = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // An escape needs two hex digits after it; "100%" and "%zz" stay as they are. "%2F" gives 2 *
    // 16 + 15 = 47, a "/". Decoded bytes are not looked at again, so "%2541" ends as "%41".
    if (c == '%' && i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
      out += static_cast<char>(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2]));
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  // Splitting comes before decoding, so an encoded "&" or "=" stays in its value: "a=1%262&b"
  // gives a = "1&2" and b = "". Only the first "=" divides, and repeated keys are all kept in
  // order.
  for (const auto& piece : str::split(text, '&')) {
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    std::string key = urlDecode(piece.substr(0, eq), true);
    std::string value = eq == std::string::npos ? "" : urlDecode(std::string_view(piece).substr(eq + 1), true);
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

std::string rawQuery(const Request& req) {
  return req.query;
}

Fields fields(const Request& req, std::initializer_list<Part> order) { return fields(req, std::vector<Part>(order)); }

Fields fields(const Request& req, const std::vector<Part>& order) {
  std::vector<FieldPairs> parts;
  // The form is copied and the query parsed on each call, so a handler that reads many fields does
  // better to keep one Fields object.
  for (Part p : order) parts.push_back(p == Part::Body ? req.form : parseQuery(rawQuery(req)));
  return Fields(std::move(parts));
}

std::vector<std::string> queryValues(const Request& req, const std::string& name) {
  return fields(req, {Part::Query}).values(name);
}

std::string queryValue(const Request& req, const std::string& name) { return fields(req, {Part::Query}).first(name); }

std::vector<std::string> formValues(const Request& req, const std::string& name) {
  return fields(req, {Part::Body, Part::Query}).values(name);
}

std::string formValue(const Request& req, const std::string& name) {
  return fields(req, {Part::Body, Part::Query}).first(name);
}

bool hasFormField(const Request& req, const std::string& name) {
  return fields(req, {Part::Body, Part::Query}).has(name);
}

std::optional<std::string> cookie(const Request& req, const std::string& name) {
  for (const auto& header : req.headerValues("Cookie")) {
    for (auto& part : str::split(header, ';')) {
      auto kv = str::trim(part);
      auto eq = kv.find('=');
      if (eq == std::string::npos) continue;
      // Names must match exactly, case included, and the first match wins over later cookies of
      // the same name.
      if (kv.substr(0, eq) != name) continue;
      std::string value = kv.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return std::nullopt;
}

void addCookie(Response& res, const Cookie& c) {
  // A ";" in the value would end it early and let the rest be read as attributes. Such a cookie is
  // dropped whole, without an error to the caller.
  if (str::hasControl(c.name) || str::hasControl(c.value) || c.value.find(';') != std::string::npos) return;
  std::string line = c.name + "=" + c.value;
  if (!c.path.empty()) line += "; Path=" + c.path;
  if (c.expires) line += "; Expires=" + *c.expires;
  if (c.maxAge) line += "; Max-Age=" + std::to_string(*c.maxAge > 0 ? *c.maxAge : 0);
  if (c.httpOnly) line += "; HttpOnly";
  if (!c.sameSite.empty()) line += "; SameSite=" + c.sameSite;
  res.addHeader("Set-Cookie", line);
}

void setHeader(Response& res, const std::string& name, const std::string& value) {
  if (str::hasControl(value)) return;
  res.setHeader(name, value);
}

// The location is sent as given, so a relative one such as "docs/" is left for the browser to
// resolve.
void redirect(Response& res, const std::string& location, int status) {
  // A target with a control character would split the header: send the user home instead.
  res.setHeader("Location", str::hasControl(location) ? "/" : location);
  res.status = status;
}

void sendRaw(Response& res, int status, const std::string& body, const std::string& contentType) {
  res.status = status;
  res.setContent(body, contentType);
}

void sendJson(Response& res, const nlohmann::ordered_json& body, int status, const std::string& contentType) {
  res.status = status;
  // Written on one line with non-ASCII text left as UTF-8. Bytes that are not valid UTF-8 become
  // the replacement character; the default handler would throw on them.
  res.setContent(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", contentType);
}

bool wantsJson(const Request& req, const ScriptMarks& marks) {
  // This comes first, so on a route that takes only POST no mark can turn a GET into a JSON
  // request.
  if (marks.postOnly && req.method != "POST") return false;
  if (req.header("X-Requested-With") == "XMLHttpRequest") return true;
  if (fields(req, marks.ajaxField).first("ajax") == "1") return true;
  const std::string accept = req.header("Accept");
  switch (marks.accept) {
    // "text/html, application/json" passes here but fails the exact comparison below.
    case ScriptMarks::Accept::Contains: return accept.find("application/json") != std::string::npos;
    case ScriptMarks::Accept::Exact: return accept == "application/json";
    case ScriptMarks::Accept::Ignored: break;
  }
  return false;
}

bool isLoopback(const Request& req) {
  const auto& a = req.peer;
  // The last form is an IPv4 loopback address as an IPv6 socket reports it.
  return a.starts_with("127.") || a == "::1" || a.starts_with("::ffff:127.");
}

void addProtectionHeaders(http::Response& res) {
  // Browsers that know frame-ancestors follow the policy below; this older header says the same to
  // the others.
  res.setHeader("X-Frame-Options", "SAMEORIGIN");
  res.setHeader("Content-Security-Policy", "frame-ancestors 'self'");
  res.setHeader("X-Content-Type-Options", "nosniff");
  res.setHeader("Referrer-Policy", "same-origin");
}

}  // namespace http
