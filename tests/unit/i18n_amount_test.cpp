// Typed amounts: the shared case table (also run against the page script by
// tests/js/amount.test.mjs) and the round trip from a stored value to the text
// of an amount field and back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "core/cents.h"
#include "i18n/amount.h"
#include "i18n/dictionary.h"

namespace {

const nlohmann::json& cases() {
  static const nlohmann::json doc = [] {
    std::ifstream in(std::string(VARLO_SOURCE_DIR) + "/tests/data/amount_cases.json");
    EXPECT_TRUE(in.good());
    return nlohmann::json::parse(in);
  }();
  return doc;
}

// A number of the table; JSON cannot write infinities and NaN, so they are names.
double number(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  const auto name = v.get<std::string>();
  if (name == "Infinity") return std::numeric_limits<double>::infinity();
  if (name == "-Infinity") return -std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

TEST(I18nAmount, ParseCases) {
  ASSERT_GT(cases()["parse"].size(), 100u);
  for (const auto& c : cases()["parse"]) {
    const auto lang = c["lang"].get<std::string>(), text = c["text"].get<std::string>();
    const auto got = i18n::ParseAmount(lang, text);
    const std::string where = lang + " \"" + text + "\"";
    if (c.contains("value")) {
      ASSERT_TRUE(got.has_value()) << where << ": " << i18n::AmountErrorName(got.error());
      EXPECT_EQ(*got, c["value"].get<double>()) << where;
      EXPECT_FALSE(std::signbit(*got) && *got == 0) << where << ": negative zero";
    } else {
      ASSERT_FALSE(got.has_value()) << where << ": read as " << *got;
      EXPECT_EQ(i18n::AmountErrorName(got.error()), c["error"].get<std::string>()) << where;
    }
  }
}

TEST(I18nAmount, FormatCases) {
  for (const auto& c : cases()["format"]) {
    const auto lang = c["lang"].get<std::string>();
    const double value = number(c["value"]);
    EXPECT_EQ(i18n::FormatAmountForEditing(lang, value), c["text"].get<std::string>()) << lang << " " << value;
  }
}

// Opening a stored amount in a form and saving it unchanged must store the same
// double: the field shows it rounded to the cent, that text reads back as the
// rounded value, and the save keeps the stored value while the field holds it.
// Any other typed amount replaces it.
TEST(I18nAmount, EditingTextSavedUnchangedKeepsTheStoredValue) {
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> any(-1e12, 1e12);
  std::uniform_int_distribution<long long> cents(-99999999999999, 99999999999999);
  std::vector<double> inCents = {0, 0.07, 59.97, -12.3, 999999999999.99};
  std::vector<double> finer = {0.1 + 0.2, 1.005, 1.234, -0.001, 1e-9, 1e-7, 0.125, -0.005};
  for (int i = 0; i < 4000; ++i) {
    inCents.push_back(static_cast<double>(cents(gen)) / 100);
    finer.push_back(any(gen));
    finer.push_back(std::ldexp(any(gen), -static_cast<int>(gen() % 40)));
  }
  for (const char* lang : {"pt", "en", "es"}) {
    for (double v : inCents) {
      const std::string text = i18n::FormatAmountForEditing(lang, v);
      const auto back = i18n::ParseAmount(lang, text);
      ASSERT_TRUE(back.has_value()) << lang << " " << v << " as \"" << text << "\"";
      EXPECT_EQ(*back, v) << lang << " \"" << text << "\"";
    }
    for (double v : finer) {
      const std::string text = i18n::FormatAmountForEditing(lang, v);
      const auto back = i18n::ParseAmount(lang, text);
      if (std::fabs(v) >= 999999999999.995) {
        EXPECT_FALSE(back.has_value()) << lang << " " << v << " as \"" << text << "\"";
        continue;
      }
      ASSERT_TRUE(back.has_value()) << lang << " " << v << " as \"" << text << "\"";
      // The nearest cent: within half a cent, in whole cents, shown as the same text.
      EXPECT_LE(std::fabs(*back - v), 0.005 + std::fabs(v) * 1e-15) << lang << " \"" << text << "\"";
      EXPECT_EQ(std::nearbyint(*back * 100) / 100, *back) << lang << " \"" << text << "\"";
      EXPECT_EQ(i18n::FormatAmountForEditing(lang, *back), text) << lang << " " << v;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(cents::kept(*back, v)), std::bit_cast<std::uint64_t>(v))
          << lang << " " << v << " saved as \"" << text << "\"";
      const double other = *back + (*back < 0 ? -0.01 : 0.01);
      EXPECT_EQ(cents::kept(other, v), other) << lang << " " << v;
    }
  }
}

TEST(I18nAmount, EveryErrorHasAMessageInEveryLanguage) {
  i18n::LoadDictionaries("/nonexistent/varlo/lang");
  EXPECT_EQ(i18n::AmountErrorKey(i18n::AmountError::TooLarge), "amount_error_too_large");
  for (auto error : {i18n::AmountError::Empty, i18n::AmountError::Invalid, i18n::AmountError::Ambiguous,
                     i18n::AmountError::TooLarge, i18n::AmountError::TooPrecise}) {
    const std::string key = i18n::AmountErrorKey(error);
    for (const char* lang : {"pt", "en", "es"}) EXPECT_NE(i18n::T(lang, key), key) << lang;
  }
}

}  // namespace
