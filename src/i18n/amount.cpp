/*
 * Turns typed amounts into doubles and stored amounts back into field text. ParseAmount replaces
 * no-break spaces, decides which mark is decimal and which groups thousands, checks fraction and
 * whole part separately, then rebuilds a plain digits-and-point number for std::from_chars. Each
 * stage relies on the checks before it, and their order decides which error a text gets. Nothing
 * is shared between calls.
 */
#include "i18n/amount.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/cents.h"

namespace i18n {
namespace {

constexpr std::size_t kMaxLength = 40;
constexpr double kLimit = 1e12;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

// No-break spaces (U+00A0, U+202F, as number formatters write them) become
// plain spaces, so that a valid amount is plain ASCII from here on.
std::string plainSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "\xC2\xA0") {
      out += ' ';
      i += 2;
    } else if (text.substr(i, 3) == "\xE2\x80\xAF") {
      out += ' ';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  auto first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// The first group of a grouped whole number: 1 to 3 digits, not starting with 0.
bool isLeadGroup(std::string_view g) { return !g.empty() && g.size() <= 3 && allDigits(g) && g.front() != '0'; }

// "1.234.567" with mark '.'; the digits without the marks, or nothing.
std::expected<std::string, AmountError> ungroup(std::string_view whole, char mark) {
  std::string digits;
  std::size_t start = 0;
  // Later groups need exactly three digits, so an empty group from a doubled or trailing mark
  // fails too: "1..234" stops at its second group.
  for (bool first = true;; first = false) {
    std::size_t end = whole.find(mark, start);
    std::string_view group = whole.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool ok = first ? isLeadGroup(group) : group.size() == 3 && allDigits(group);
    if (!ok) return std::unexpected(AmountError::Invalid);
    digits += group;
    if (end == std::string_view::npos) return digits;
    start = end + 1;
  }
}

}  // namespace

std::expected<double, AmountError> ParseAmount(std::string_view lang, std::string_view text) {
  const std::string plain = plainSpaces(text);
  std::string_view v = trimSpace(plain);
  if (v.empty()) return std::unexpected(AmountError::Empty);
  // Measured on the trimmed text with its sign, a no-break space counting as one character.
  if (v.size() > kMaxLength) return std::unexpected(AmountError::Invalid);
  const bool negative = v.front() == '-';
  // At most one sign goes: in "--5" the second fails the character check, and in "- 5" the space
  // left in front makes an empty first group.
  if (v.front() == '-' || v.front() == '+') v.remove_prefix(1);
  if (std::none_of(v.begin(), v.end(), isDigit) ||
      !std::all_of(v.begin(), v.end(), [](char c) { return isDigit(c) || c == '.' || c == ',' || c == ' '; })) {
    return std::unexpected(AmountError::Invalid);
  }

  const char own = lang == "en" ? '.' : ',';
  const auto dots = std::count(v.begin(), v.end(), '.');
  const auto commas = std::count(v.begin(), v.end(), ',');
  char decimal = 0, group = 0;
  if (dots > 0 && commas > 0) {
    decimal = v.rfind('.') > v.rfind(',') ? '.' : ',';
    group = decimal == '.' ? ',' : '.';
    if ((decimal == '.' ? dots : commas) != 1) return std::unexpected(AmountError::Invalid);
  } else if (dots + commas > 1) {
    group = dots > 0 ? '.' : ',';
  } else if (dots + commas == 1) {
    const char mark = dots > 0 ? '.' : ',';
    // In pt "1.234" has 5 - 1 - 1 = 3 characters after the mark, so the dot groups; "1234.56" has
    // 2, so its dot is decimal.
    const bool threeAfter = v.size() - v.find(mark) - 1 == 3;
    if (mark != own && threeAfter) {
      group = mark;
    } else {
      decimal = mark;
    }
  }
  if (v.find(' ') != std::string_view::npos) {
    // Spaces can join a decimal mark but not another grouping mark: "1 234,56" passes, "1
    // 234.567,8" does not.
    if (group != 0) return std::unexpected(AmountError::Invalid);
    group = ' ';
  }

  std::string_view whole = v, fraction;
  if (decimal != 0) {
    const auto at = v.find(decimal);
    whole = v.substr(0, at);
    fraction = v.substr(at + 1);
    if (fraction.empty() || !allDigits(fraction)) return std::unexpected(AmountError::Invalid);
    // isLeadGroup separates the cases: "0,500" and "1234,500" cannot be thousands, so they go on
    // as 0.5 and 1234.5.
    if (lang == "es" && decimal == ',' && dots == 0 && group == 0 && fraction.size() == 3 && isLeadGroup(whole)) {
      return std::unexpected(AmountError::Ambiguous);
    }
    // Money is kept in whole cents; zeros after the cents change nothing.
    const auto significant = fraction.find_last_not_of('0');
    // The index is zero-based, so 2 means a nonzero third decimal: "125" gives 2 and is refused,
    // "500" gives 0, and "000" gives npos.
    if (significant != std::string_view::npos && significant >= 2) return std::unexpected(AmountError::TooPrecise);
  }
  std::string digits;
  if (group != 0 && whole.find(group) != std::string_view::npos) {
    auto ungrouped = ungroup(whole, group);
    if (!ungrouped) return std::unexpected(ungrouped.error());
    digits = std::move(*ungrouped);
  } else {
    // An empty whole part passes here, as in ",5"; the "0" put in below makes it "0.5".
    if (!allDigits(whole)) return std::unexpected(AmountError::Invalid);
    digits = whole;
  }

  std::string number = digits.empty() ? "0" : digits;
  if (!fraction.empty()) number.append(".").append(fraction);
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The sign is still set aside, so the limit applies to the magnitude of negative amounts too.
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value) || value >= kLimit) {
    return std::unexpected(AmountError::TooLarge);
  }
  if (negative) value = -value;
  // -0.0 compares equal to 0, so this returns it without its sign.
  return value == 0 ? 0.0 : value;
}

std::string FormatAmountForEditing(std::string_view lang, double amount) {
  std::string text = cents::fixed(amount);
  if (const auto point = text.find('.'); point != std::string::npos && lang != "en") text[point] = ',';
  return text;
}

std::string_view AmountErrorName(AmountError error) {
  switch (error) {
    case AmountError::Empty: return "empty";
    case AmountError::Invalid: return "invalid";
    case AmountError::Ambiguous: return "ambiguous";
    case AmountError::TooLarge: return "too_large";
    case AmountError::TooPrecise: return "too_precise";
  }
  return "invalid";
}

std::string AmountErrorKey(AmountError error) { return "amount_error_" + std::string(AmountErrorName(error)); }

}  // namespace i18n
