// The bank statement readers: any bytes as an uploaded statement file, read
// as OFX/QFX through LibOFX or as CSV with the layout worked out from the file
// (or partly chosen by the user). Nothing may crash, and every line the
// preview would show holds a calendar date when it has one, a finite amount
// when it has one, both when it has no problem, and texts in valid UTF-8.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "import/statement_reader.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    std::uint32_t cp = n == 0 ? b : b & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

bool calendarDate(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (d[i] < '0' || d[i] > '9') return false;
  const int y = std::stoi(std::string(d.substr(0, 4))), m = std::stoi(std::string(d.substr(5, 2))),
            day = std::stoi(std::string(d.substr(8, 2)));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || day < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/statement_fuzz." + std::to_string(::getpid());
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: the page language and the layout choices a user may make.
  static constexpr const char* kLangs[] = {"pt", "en", "es"};
  const std::uint8_t o = data[0];
  StatementRequest request;
  if (o & 0x04) request.Layout.Delimiter = (o & 0x08) ? ';' : ',';
  if (o & 0x10) request.Layout.Decimal = (o & 0x20) ? '.' : ',';
  if (o & 0x40) request.Layout.Order = (o & 0x80) ? DateOrder::MDY : DateOrder::YMD;
  {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  auto read = readStatement(scratchPath(), request, kLangs[o % 3]);
  if (!read) return 0;
  for (const auto& line : read->Lines) {
    if (!line.Date.empty() && !calendarDate(line.Date)) std::abort();
    if (line.AmountRead && !std::isfinite(line.Amount)) std::abort();
    if (line.readable() && (line.Date.empty() || !line.AmountRead)) std::abort();
    for (const auto* text : {&line.Description, &line.Document, &line.Fitid, &line.Category})
      if (!validUtf8(*text)) std::abort();
    for (const auto& p : line.Problems)
      if (!validUtf8(p.Column) || !validUtf8(p.Value)) std::abort();
  }
  for (const auto& column : read->Csv.Columns)
    if (!validUtf8(column)) std::abort();
  return 0;
}
