#pragma once
// Money and dates as the interface shows them in each language.
#include <cstdint>
#include <string>
#include <string_view>

namespace i18n {

// "en": "$ 1234.50" / "-$ 12.30"; any other language: "1.234,50" / "-12,30", without a
// currency sign. Two decimals rounded exactly as printf's %.2f. A value that is not a
// finite number gives "-".
std::string FormatCurrency(std::string_view lang, double amount);

// "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DD" (seconds may carry a
// fraction) as MM/DD/YYYY for "en" and DD/MM/YYYY otherwise, plus " HH:MM" with withTime.
// Empty text gives "-"; text in any other form is returned unchanged.
std::string FormatDate(std::string_view lang, std::string_view text, bool withTime);

// A file size: "512 B", then KB below one MB and MB above, with two decimals and
// the language's decimal separator ("64.00 KB" for "en", "64,00 KB" otherwise).
std::string FormatBytes(std::string_view lang, std::int64_t bytes);

}  // namespace i18n
