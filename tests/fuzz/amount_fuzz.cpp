// The amount parser of the forms, in each language: any text either fails
// with one of its errors or gives a finite amount in whole cents under 10^12,
// and the text an edit field shows for it reads back as the same amount. Any
// stored double (the input's bytes as one) shows as its nearest cent, which
// reads back, and a save of that unchanged text keeps the stored double.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/cents.h"
#include "i18n/amount.h"

namespace {

void checkStored(std::string_view lang, double stored) {
  const std::string text = i18n::FormatAmountForEditing(lang, stored);
  if (!std::isfinite(stored)) {
    if (!text.empty()) std::abort();
    return;
  }
  auto back = i18n::ParseAmount(lang, text);
  if (std::fabs(stored) >= 999999999999.995) {
    if (back) std::abort();
    return;
  }
  if (!back || std::fabs(*back - stored) > 0.005 + std::fabs(stored) * 1e-15) std::abort();
  if (std::bit_cast<std::uint64_t>(cents::kept(*back, stored)) != std::bit_cast<std::uint64_t>(stored)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kLangs[] = {"pt", "en", "es", "xx"};
  const std::string_view lang = kLangs[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (size - 1 >= sizeof(double)) {
    double stored;
    std::memcpy(&stored, data + 1, sizeof stored);
    checkStored(lang, stored);
  }
  auto value = i18n::ParseAmount(lang, text);
  if (!value) return 0;
  if (!std::isfinite(*value) || std::fabs(*value) >= 1e12) std::abort();
  // Whole cents: a hundred times the amount is the whole number nearest to it.
  const double hundred = *value * 100;
  if (std::fabs(hundred - std::nearbyint(hundred)) > std::fabs(hundred) * 1e-15) std::abort();
  auto again = i18n::ParseAmount(lang, i18n::FormatAmountForEditing(lang, *value));
  if (!again || *again != *value) std::abort();
  return 0;
}
