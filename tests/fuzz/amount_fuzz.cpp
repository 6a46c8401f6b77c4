// The amount parser of the forms, in each language: any text either fails
// with one of its errors or gives a finite value under 10^12, and the text an
// edit field shows for an amount in whole cents parses back to it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "i18n/amount.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kLangs[] = {"pt", "en", "es", "xx"};
  const std::string_view lang = kLangs[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto value = i18n::ParseAmount(lang, text);
  if (!value) return 0;
  if (!std::isfinite(*value) || std::fabs(*value) >= 1e12) std::abort();
  // An amount in whole cents reads back from the text its edit field shows.
  // (Finer amounts are written out in full and then refused: a known fault,
  // kept out of this property until the rule for them is settled.)
  if (*value * 100 != std::nearbyint(*value * 100)) return 0;
  auto again = i18n::ParseAmount(lang, i18n::FormatAmountForEditing(lang, *value));
  if (!again || *again != *value) std::abort();
  return 0;
}
