/*
 * Checks how amounts and dates are written for each language, with tables of inputs and the exact
 * text expected. Amounts are tested twice: against rows kept here, which concentrate on rounding,
 * signs and non-finite values, and against a JSON table read from the source tree. Dates are
 * tested for the accepted layouts and for input that must come back unchanged. The functions are
 * called directly, and no dictionary is loaded first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "i18n/format.h"

namespace {

struct CurrencyCase {
  const char* lang;
  double amount;
  const char* want;
};

TEST(I18nFormatCurrency, PerLanguage) {
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding to cents comes before grouping, so 999999.999 becomes 1000000.00 and gains a second
  // separator. A negative amount that rounds to zero keeps its minus sign, but -0.0 shows none.
  // The English form has no thousands separator and puts the minus before the dollar sign.
  const CurrencyCase cases[] = {
      {"pt", 0, "0,00"},
      {"es", 1000, "1.000,00"},
      {"pt", -1234.567, "-1.234,57"},
      {"pt", 1234567.891, "1.234.567,89"},
      {"pt", -5, "-5,00"},
      {"pt", 1.005, "1,00"},  // 1.005 is stored just below the halfway point
      {"pt", 999.995, "1.000,00"},  // and 999.995 just above it: the carry adds a group
      {"pt", 999999.999, "1.000.000,00"},
      {"pt", 100, "100,00"},
      {"pt", 123456, "123.456,00"},
      {"pt", 0.125, "0,12"},  // exact halfway goes to the even digit
      {"pt", 0.375, "0,38"},
      {"pt", -0.001, "-0,00"},
      {"pt", -0.0, "0,00"},
      {"fr", 1234.5, "1.234,50"},
      {"EN", 1234.5, "1.234,50"},  // only exactly "en" uses the dollar form
      {"en", 0, "$ 0.00"},
      {"en", -12.3, "-$ 12.30"},
      {"en", 1234.5, "$ 1234.50"},
      {"en", 1234567.891, "$ 1234567.89"},
      {"en", -0.001, "-$ 0.00"},
      {"en", -0.0, "$ 0.00"},
      {"pt", std::nan(""), "-"},
      {"en", inf, "-"},
      {"es", -inf, "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i18n::FormatCurrency(c.lang, c.amount), c.want) << c.lang << " " << c.amount;
  }
}

// The table the page's money script is checked against too: page and server
// write every amount the same way.
TEST(I18nFormatCurrency, SharedCasesWithThePages) {
  // The path starts from the source folder set at build time, so the test does not depend on the
  // directory it is run from.
  std::ifstream in(std::string(VARLO_SOURCE_DIR) + "/tests/data/money_cases.json");
  ASSERT_TRUE(in);
  const auto table = nlohmann::json::parse(in);
  // With no cases the loop below would pass without checking anything.
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& c : table["cases"]) {
    const auto& a = c["amount"];
    // JSON has no way to write NaN or infinity, so an amount may also be a string; std::stod reads
    // words such as "nan" and "inf" as well as digits.
    const double amount = a.is_number() ? a.get<double>() : std::stod(a.get<std::string>());
    EXPECT_EQ(i18n::FormatCurrency(c["lang"].get<std::string>(), amount), c["text"].get<std::string>()) << c.dump();
  }
}

struct DateCase {
  const char* lang;
  const char* text;
  bool withTime;
  const char* want;
};

TEST(I18nFormatDate, LayoutsAndLanguages) {
  // Accepted are a plain date, a date and time with a blank between them, and the form with both T
  // and Z; the last two may carry a fraction of a second. Anything else is returned exactly as
  // given, including dates that do not exist: 2024-02-29 is converted, 2023-02-29 is not. Seconds
  // are cut off, not rounded, so 14:07:59 shows as 14:07. An empty text gives "-", and a date
  // without a time shows 00:00 when the time is wanted.
  const DateCase cases[] = {
      {"en", "2024-03-05", false, "03/05/2024"},
      {"pt", "2024-03-05", false, "05/03/2024"},
      {"es", "2024-03-05", false, "05/03/2024"},
      {"pt", "2024-03-05 14:07:59", true, "05/03/2024 14:07"},
      {"en", "2024-03-05 14:07:59", true, "03/05/2024 14:07"},
      {"pt", "2024-03-05 14:07:59", false, "05/03/2024"},
      {"pt", "2024-03-05", true, "05/03/2024 00:00"},
      {"pt", "2024-03-05T09:01:02Z", true, "05/03/2024 09:01"},
      {"pt", "2024-03-05 23:59:59.123456", true, "05/03/2024 23:59"},
      {"en", "2024-03-05T09:01:02.5Z", true, "03/05/2024 09:01"},
      {"EN", "2024-03-05", false, "05/03/2024"},
      {"pt", "", false, "-"},
      {"en", "", true, "-"},
      {"pt", "5/3/2024", false, "5/3/2024"},
      {"pt", "2024-3-5", false, "2024-3-5"},
      {"pt", "2024-02-30", false, "2024-02-30"},
      {"pt", "2024-02-29", false, "29/02/2024"},
      {"pt", "2023-02-29", false, "2023-02-29"},
      {"pt", "2024-13-01", false, "2024-13-01"},
      {"pt", "2024-03-05 24:00:00", true, "2024-03-05 24:00:00"},
      {"pt", "2024-03-05 14:07", true, "2024-03-05 14:07"},
      {"pt", "2024-03-05T14:07:59", true, "2024-03-05T14:07:59"},
      {"pt", "2024-03-05 14:07:59Z", true, "2024-03-05 14:07:59Z"},
      {"pt", "2024-03-05 14:07:59.", true, "2024-03-05 14:07:59."},
      {"pt", " 2024-03-05", false, " 2024-03-05"},
      {"pt", "2024-03-05x", false, "2024-03-05x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i18n::FormatDate(c.lang, c.text, c.withTime), c.want) << c.lang << " '" << c.text << "'";
  }
}

}  // namespace
