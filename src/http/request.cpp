/*
 * Finds headers by scanning the arrival-ordered list without regard to case, and splits the
 * request target. A missing header and an empty one both read as "", which hasHeader tells apart.
 */
#include "http/request.h"

#include <strings.h>

#include "http/helpers.h"

namespace http {

bool sameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (sameHeaderName(k, name)) return v;
  return "";
}

std::vector<std::string> Request::headerValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (sameHeaderName(k, name)) out.push_back(v);
  return out;
}

bool Request::hasHeader(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (sameHeaderName(k, name)) return true;
  return false;
}

void Request::setTarget(std::string_view target) {
  auto q = target.find('?');
  // The split comes before decoding, so "/a%3Fb?x=1" gives path "/a?b" and query "x=1".
  path = urlDecode(target.substr(0, q), false);
  query = q == std::string_view::npos ? "" : std::string(target.substr(q + 1));
}

}  // namespace http
