#include "server/actions/return_address.h"

#include "http/helpers.h"

namespace return_address {

namespace {

// The path and query of a Referer address ("" when it has none).
std::string refererPath(std::string ref) {
  if (auto hash = ref.find('#'); hash != std::string::npos) ref.erase(hash);
  auto scheme = ref.find("://");
  if (scheme == std::string::npos) return ref;
  auto start = ref.find_first_of("/?", scheme + 3);
  return start == std::string::npos ? "" : ref.substr(start);
}

// "//host" and "/\host" are read by browsers as another site.
bool isLocalPath(const std::string& target) {
  return !target.empty() && target[0] == '/' && (target.size() == 1 || (target[1] != '/' && target[1] != '\\'));
}

}  // namespace

std::string of(const http::Request& req) {
  std::string target = http::formValue(req, "redirect");
  if (target.empty()) target = http::queryValue(req, "redirect");
  if (target.empty() && req.hasHeader("Referer")) target = refererPath(req.header("Referer"));
  return isLocalPath(target) ? target : "/";
}

}  // namespace return_address
