/*
 * Judges a request head from the start of the buffer on each call and keeps no state, so a caller
 * can ask again once more bytes have arrived. judgeHead cuts the input at line feeds, sends the
 * first line to judgeRequestLine and later ones to validField, and stops at the first fault or at
 * the empty line. A bad line is therefore reported before the rest of the head is in.
 */
#include "http/request_head.h"

#include <charconv>
#include <optional>

namespace http {
namespace {

// The characters of a method or a header name (RFC 9110 "token").
bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds 'A' (0x41) onto 'a' (0x61); '@' and '[' land just outside the letters.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  for (char allowed : std::string_view("!#$%&'*+-.^_`|~"))
    if (c == static_cast<unsigned char>(allowed)) return true;
  return false;
}

bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!isTokenChar(c)) return false;
  return true;
}

// A line without its ending (CRLF or a bare LF).
std::string_view withoutEnding(std::string_view line) {
  // Only one CR goes; a second stays in the line and makes judgeHead refuse it.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

HeadVerdict judgeRequestLine(std::string_view line) {
  auto firstSpace = line.find(' ');
  if (firstSpace == std::string_view::npos) return HeadVerdict::Malformed;
  auto lastSpace = line.rfind(' ');
  if (lastSpace == firstSpace) return HeadVerdict::Malformed;
  std::string_view method = line.substr(0, firstSpace);
  // Taking the outermost spaces leaves any extra space inside the target, where the loop below
  // refuses it: "GET /a b HTTP/1.1" is Malformed.
  std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  std::string_view version = line.substr(lastSpace + 1);
  if (!isToken(method) || target.empty()) return HeadVerdict::Malformed;
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7f) return HeadVerdict::Malformed;
  if (version == "HTTP/1.1" || version == "HTTP/1.0") return HeadVerdict::Complete;
  // "HTTP/2.0" has the right shape and gives VersionUnsupported; "HTTP/2" is Malformed. The size
  // test comes first and guards the indexing.
  const bool versionShaped = version.size() == 8 && version.starts_with("HTTP/") && version[5] >= '0' &&
                             version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
  return versionShaped ? HeadVerdict::VersionUnsupported : HeadVerdict::Malformed;
}

bool sameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Bit 0x20 also equates some non-letters, such as CR with '-', so names must pass isToken first,
  // as in validField.
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

bool validField(std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return false;
  std::string_view value = line.substr(colon + 1);
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  if (sameNameNoCase(line.substr(0, colon), "Content-Length")) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The end check refuses "12, 12", where parsing stops at the comma; a sign or a value beyond
    // 64 bits fails in ec.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return false;
  }
  return true;
}

}  // namespace

HeadVerdict judgeHead(std::string_view bytes, std::size_t limit) {
  // One byte past the limit is kept so that size still tells TooLarge from Incomplete. With a
  // limit of 100, the final line feed may sit at index 99 at the latest.
  if (bytes.size() > limit) bytes = bytes.substr(0, limit + 1);
  // Empty lines before the request line are allowed (RFC 9112, 2.2).
  std::size_t at = 0;
  while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
  bool first = true;
  while (true) {
    auto end = bytes.find('\n', at);
    if (end == std::string_view::npos || end >= limit)
      return bytes.size() > limit ? HeadVerdict::TooLarge : HeadVerdict::Incomplete;
    std::string_view line = withoutEnding(bytes.substr(at, end - at));
    at = end + 1;
    if (first) {
      first = false;
      if (auto v = judgeRequestLine(line); v != HeadVerdict::Complete) return v;
      continue;
    }
    if (line.empty()) return HeadVerdict::Complete;
    // A bare CR inside a line, or a folded continuation line, is refused.
    if (line.find('\r') != std::string_view::npos || line.front() == ' ' || line.front() == '\t')
      return HeadVerdict::Malformed;
    if (!validField(line)) return HeadVerdict::Malformed;
  }
}

}  // namespace http
