/*
 * Builds display text for money, dates and file sizes, treating English apart from all other
 * languages. Currency goes through fixed2 and, outside English, groupThousands; dates are
 * validated by parseDateTime and then written from their numbers. The date helpers check in order,
 * later steps relying on lengths and ranges the earlier ones proved. Money or dates that cannot be
 * formatted come back as "-" or unchanged, not as an error.
 */
#include "i18n/format.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace i18n {
namespace {

std::string fixed2(double value) {
  // The first call only measures, since a large double can need over 300 digits; the extra byte is
  // for the terminator, which the returned string leaves out.
  int size = std::snprintf(nullptr, 0, "%.2f", value);
  std::vector<char> buf(static_cast<std::size_t>(size) + 1);
  std::snprintf(buf.data(), buf.size(), "%.2f", value);
  return std::string(buf.data(), static_cast<std::size_t>(size));
}

std::string groupThousands(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in where the digits left are a multiple of three: "1234567" gets one at i = 1 (6
    // left) and i = 4 (3 left). A sign would count as a digit, so the caller removes it first.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

struct DateTime {
  int year, month, day, hour = 0, minute = 0, second = 0;
};

// Reads exactly `width` digits at pos.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t width) {
  if (pos + width > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DD" at the start of s.
std::optional<DateTime> readDate(std::string_view s) {
  auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  // All three numbers being present proves at least 10 characters, so s[4] and s[7] exist.
  if (!y || !m || !d || s[4] != '-' || s[7] != '-') return std::nullopt;
  // The month is tested first because daysInMonth indexes its table with it.
  if (*m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return std::nullopt;
  return DateTime{*y, *m, *d};
}

// "HH:MM:SS" with an optional fraction of a second, starting at pos; returns the end.
std::optional<std::size_t> readTime(std::string_view s, std::size_t pos, DateTime& dt) {
  auto h = digits(s, pos, 2), mi = digits(s, pos + 3, 2), se = digits(s, pos + 6, 2);
  if (!h || !mi || !se || s[pos + 2] != ':' || s[pos + 5] != ':') return std::nullopt;
  if (*h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  dt.hour = *h;
  dt.minute = *mi;
  dt.second = *se;
  std::size_t end = pos + 8;
  // A dot counts only with a digit after it; otherwise end stays on the dot and the caller rejects
  // the leftover.
  if (end < s.size() && s[end] == '.' && end + 1 < s.size() && digits(s, end + 1, 1)) {
    ++end;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  }
  return end;
}

std::optional<DateTime> parseDateTime(std::string_view s) {
  auto date = readDate(s);
  if (!date) return std::nullopt;
  if (s.size() == 10) return date;
  if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T')) return std::nullopt;
  auto end = readTime(s, 11, *date);
  if (!end) return std::nullopt;
  std::string_view rest = s.substr(*end);
  // The space form must end here and the T form must end in "Z", so "2024-01-31T10:00:00" is
  // refused.
  bool fits = s[10] == ' ' ? rest.empty() : rest == "Z";
  return fits ? date : std::nullopt;
}

}  // namespace

std::string FormatCurrency(std::string_view lang, double amount) {
  if (!std::isfinite(amount)) return "-";
  if (amount == 0) amount = 0;  // -0.0 is zero, not a tiny negative
  if (lang == "en") {
    return (amount < 0 ? "-$ " : "$ ") + fixed2(std::fabs(amount));
  }
  std::string text = fixed2(amount);
  std::string sign;
  // The sign is taken from the rounded text: -0.001 prints as "-0.00" and becomes "-0,00".
  if (text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  std::size_t point = text.find('.');
  return sign + groupThousands(std::string_view(text).substr(0, point)) + "," + text.substr(point + 1);
}

std::string FormatDate(std::string_view lang, std::string_view text, bool withTime) {
  if (text.empty()) return "-";
  auto dt = parseDateTime(text);
  if (!dt) return std::string(text);
  char buf[32];
  bool en = lang == "en";
  int first = en ? dt->month : dt->day, second = en ? dt->day : dt->month;
  if (withTime) {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", first, second, dt->year, dt->hour, dt->minute);
  } else {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", first, second, dt->year);
  }
  return buf;
}

std::string FormatBytes(std::string_view lang, std::int64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  // Chosen from the byte count: 1536 gives 1536 / 1024 = "1.50 KB", 1572864 gives "1.50 MB".
  const bool mb = bytes >= 1048576;
  std::string number = fmt::format("{:.2f}", static_cast<double>(bytes) / (mb ? 1048576.0 : 1024.0));
  if (lang != "en")
    for (char& c : number)
      if (c == '.') c = ',';
  return number + (mb ? " MB" : " KB");
}

}  // namespace i18n
