// The date readers: the page formatter (which reads the stored forms of a
// date and date-time), the filter's calendar check and the import's
// day/month/year rule. None may crash; a text the calendar check accepts is a
// stored date every other reader understands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "i18n/format.h"
#include "import/value_rules.h"
#include "repository/fluxo_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kLangs[] = {"pt", "en", "es"};
  const std::string_view lang = kLangs[data[0] % 3];
  const bool withTime = (data[0] & 4) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  (void)i18n::FormatDate(lang, text, withTime);
  const std::string normalized = import_values::normalizeDate(text);
  if (isCalendarDate(text)) {
    if (i18n::FormatDate(lang, text, false).empty()) std::abort();
    if (!isCalendarDate(import_values::normalizeDate(text))) std::abort();
  }
  (void)normalized;
  return 0;
}
