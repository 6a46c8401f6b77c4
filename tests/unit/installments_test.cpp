// Installment plans against plain iteration: the amounts add up to the total
// to the cent, the first installment carries the remainder, documents count
// i/N, and due dates walk month by month (kept on the first date's day, on the
// last day of shorter months) or day by day with a calendar of the test's own.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <string>
#include <vector>

#include "i18n/amount.h"
#include "ledger/installments.h"

namespace {

using installments::Interval;
using installments::Plan;
using installments::PlanError;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}
struct Ymd {
  int y, m, d;
};
Ymd read(const std::string& s) { return {std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2))}; }
std::string text(Ymd x) { return fmt::format("{:04d}-{:02d}-{:02d}", x.y, x.m, x.d); }

// Month k after the first date, one month at a time.
std::string monthlyOracle(const std::string& first, int k) {
  Ymd x = read(first);
  const int anchor = x.d;
  for (int i = 0; i < k; ++i) {
    if (++x.m == 13) {
      x.m = 1;
      ++x.y;
    }
  }
  x.d = std::min(anchor, daysIn(x.y, x.m));
  return text(x);
}

// n days after the first date, one day at a time.
std::string daysOracle(const std::string& first, int n) {
  Ymd x = read(first);
  for (int i = 0; i < n; ++i) {
    if (++x.d > daysIn(x.y, x.m)) {
      x.d = 1;
      if (++x.m == 13) {
        x.m = 1;
        ++x.y;
      }
    }
  }
  return text(x);
}

std::int64_t centsOf(const std::string& typed) {
  auto v = i18n::ParseAmount("pt", typed);
  EXPECT_TRUE(v) << typed;
  auto c = installments::toCents(v.value_or(0));
  EXPECT_TRUE(c) << typed;
  return c.value_or(0);
}

TEST(Installments, SplitsOfAwkwardTotalsAddUpToTheCent) {
  for (const char* typed : {"100,00", "0,01", "1234,56", "999999,99", "0,35", "10", "33,33", "1.000.000,07"}) {
    const std::int64_t total = centsOf(typed);
    for (int n = 1; n <= 36; ++n) {
      SCOPED_TRACE(fmt::format("{} / {}", typed, n));
      Plan p{.Count = n, .FirstDate = "2024-01-31", .Cents = total};
      auto plan = installments::build(p);
      if (total < n) {
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error(), PlanError::TooSmall);
        continue;
      }
      ASSERT_TRUE(plan);
      ASSERT_EQ(plan->size(), static_cast<std::size_t>(n));
      std::int64_t sum = 0;
      for (const auto& i : *plan) sum += i.Cents;
      EXPECT_EQ(sum, total);
      // Every installment but the first is the same whole-cent share; the
      // first holds what the division left, less than one cent per installment.
      const std::int64_t share = (*plan)[n - 1].Cents;
      for (int k = 1; k < n; ++k) EXPECT_EQ((*plan)[k].Cents, share);
      EXPECT_GE((*plan)[0].Cents, share);
      EXPECT_LT((*plan)[0].Cents - share, n);
      EXPECT_GT(share, 0);
      for (int k = 0; k < n; ++k) EXPECT_EQ((*plan)[k].Document, fmt::format("{}/{}", k + 1, n));
    }
  }
}

TEST(Installments, AnAmountPerInstallmentIsRepeated) {
  const std::int64_t each = centsOf("1234,56");
  auto plan = installments::build({.Count = 7, .FirstDate = "2024-03-10", .Cents = each, .AmountIsTotal = false,
                                   .DocumentPrefix = "NF 88"});
  ASSERT_TRUE(plan);
  std::int64_t sum = 0;
  for (const auto& i : *plan) {
    EXPECT_EQ(i.Cents, each);
    sum += i.Cents;
  }
  EXPECT_EQ(sum, 7 * each);
  EXPECT_EQ((*plan)[0].Document, "NF 88 1/7");
  EXPECT_EQ((*plan)[6].Document, "NF 88 7/7");
}

TEST(Installments, MonthlyDatesKeepTheirDayAndMeetMonthEnds) {
  for (const char* first : {"2024-01-31", "2023-01-31", "2024-02-29", "2023-03-30", "2024-12-31", "2099-11-30",
                            "2024-01-15", "2000-01-31", "1900-01-29"}) {
    auto plan = installments::build({.Count = 36, .FirstDate = first, .Cents = 3600});
    ASSERT_TRUE(plan) << first;
    for (int k = 0; k < 36; ++k) EXPECT_EQ((*plan)[k].Date, monthlyOracle(first, k)) << first << " +" << k;
  }
  // The cases a reader checks by eye.
  auto jan31 = installments::build({.Count = 4, .FirstDate = "2024-01-31", .Cents = 400});
  ASSERT_TRUE(jan31);
  EXPECT_EQ((*jan31)[1].Date, "2024-02-29");
  EXPECT_EQ((*jan31)[2].Date, "2024-03-31");
  EXPECT_EQ((*jan31)[3].Date, "2024-04-30");
  EXPECT_EQ(installments::dueDate("2023-01-31", Interval::Monthly, 0, 1), "2023-02-28");
  EXPECT_EQ(installments::dueDate("2024-02-29", Interval::Monthly, 0, 12), "2025-02-28");
  EXPECT_EQ(installments::dueDate("2024-02-29", Interval::Monthly, 0, 48), "2028-02-29");
}

TEST(Installments, EveryNDaysWalksTheCalendar) {
  for (int days : {1, 7, 10, 15, 28, 30, 31, 45, 366}) {
    for (const char* first : {"2024-02-28", "2023-12-31", "2100-02-27"}) {
      auto plan = installments::build(
          {.Count = 36, .Every = Interval::Days, .Days = days, .FirstDate = first, .Cents = 36000});
      ASSERT_TRUE(plan) << first << " " << days;
      for (int k = 0; k < 36; ++k) EXPECT_EQ((*plan)[k].Date, daysOracle(first, days * k)) << first << " " << days;
    }
  }
}

TEST(Installments, UnusablePlansAreRefusedByPart) {
  struct Case {
    Plan plan;
    PlanError want;
  };
  const Case cases[] = {
      {{.Count = 0, .FirstDate = "2024-01-01", .Cents = 100}, PlanError::Count},
      {{.Count = 361, .FirstDate = "2024-01-01", .Cents = 100000}, PlanError::Count},
      {{.Count = 2, .Every = Interval::Days, .Days = 0, .FirstDate = "2024-01-01", .Cents = 100}, PlanError::Days},
      {{.Count = 2, .Every = Interval::Days, .Days = 367, .FirstDate = "2024-01-01", .Cents = 100}, PlanError::Days},
      {{.Count = 2, .FirstDate = "2023-02-29", .Cents = 100}, PlanError::Date},
      {{.Count = 2, .FirstDate = "31/01/2024", .Cents = 100}, PlanError::Date},
      {{.Count = 2, .FirstDate = "", .Cents = 100}, PlanError::Date},
      {{.Count = 24, .FirstDate = "9999-01-31", .Cents = 100}, PlanError::Date},
      {{.Count = 2, .FirstDate = "2024-01-01", .Cents = 0}, PlanError::Amount},
      {{.Count = 3, .FirstDate = "2024-01-01", .Cents = 2}, PlanError::TooSmall},
  };
  for (const auto& c : cases) {
    auto plan = installments::build(c.plan);
    ASSERT_FALSE(plan) << c.plan.Count << " " << c.plan.FirstDate;
    EXPECT_EQ(plan.error(), c.want) << c.plan.Count << " " << c.plan.FirstDate;
  }
  EXPECT_TRUE(installments::build({.Count = 360, .FirstDate = "2024-01-31", .Cents = 36000}));
}

TEST(Installments, OnlyWholeCentsBecomeCents) {
  // Typed amounts finer than a cent are refused by the amount rule already;
  // an amount reaching the plan some other way is refused here too.
  for (const char* typed : {"0,125", "1,001", "0,0001"}) EXPECT_FALSE(i18n::ParseAmount("pt", typed)) << typed;
  for (double v : {0.125, 1.001, 0.0001}) EXPECT_FALSE(installments::toCents(v)) << v;
  EXPECT_EQ(centsOf("999.999.999.999,99"), 99999999999999);
  EXPECT_EQ(centsOf("0,07"), 7);
  EXPECT_EQ(centsOf("1.234,56"), 123456);
}

}  // namespace
