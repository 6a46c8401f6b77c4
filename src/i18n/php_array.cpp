/*
 * Reads key and value pairs line by line without parsing PHP: lines that start like comments or
 * lack "=>" are skipped, the rest are split in two, and parseValue strips the comma, quotes and
 * escapes from the value.
 */
#include "i18n/php_array.h"

#include <string_view>

#include "core/strings.h"

namespace i18n {
namespace {

constexpr std::size_t kMaxLineBytes = 65536;

std::string trimChars(std::string_view s, std::string_view chars) {
  std::size_t b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(chars);
  return std::string(s.substr(b, e - b + 1));
}

bool isSkipped(std::string_view line) {
  return line.starts_with("//") || line.starts_with("/*") || line.starts_with("*") || line.starts_with("#") ||
         line.find("=>") == std::string_view::npos;
}

std::string parseValue(std::string_view raw) {
  std::string value = str::trim(raw);
  // The comma goes first, or it would hide the closing quote: 'It\'s', becomes 'It\'s', then
  // It\'s, then It's.
  if (value.ends_with(',')) {
    value.pop_back();
    value = str::trim(value);
  }
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"')) {
    value = value.substr(1, value.size() - 2);
  }
  value = str::replaceAll(std::move(value), "\\'", "'");
  return str::replaceAll(std::move(value), "\\\"", "\"");
}

}  // namespace

std::map<std::string, std::string> parsePHPArray(std::istream& in) {
  std::map<std::string, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) break;
    std::string text = str::trim(line);
    if (isSkipped(text)) continue;
    // The first arrow splits the line, so a value may itself contain "=>".
    std::size_t arrow = text.find("=>");
    std::string key = trimChars(str::trim(std::string_view(text).substr(0, arrow)), "'\" ");
    if (key.empty()) continue;
    // A repeated key keeps its last value.
    out[key] = parseValue(std::string_view(text).substr(arrow + 2));
  }
  return out;
}

}  // namespace i18n
