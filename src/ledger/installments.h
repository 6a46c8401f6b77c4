#pragma once
// An installment plan: N entries spaced monthly or every N days, whose amounts
// are computed in whole cents so that they add up exactly to the total.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace installments {

inline constexpr int kMaxCount = 360;
inline constexpr int kMaxDays = 366;

enum class Interval { Monthly, Days };

struct Plan {
  int Count = 0;
  Interval Every = Interval::Monthly;
  int Days = 0;              // with Interval::Days
  std::string FirstDate;     // YYYY-MM-DD, the first due date
  std::int64_t Cents = 0;    // the total, or each installment's amount
  bool AmountIsTotal = true;
  std::string DocumentPrefix;
};

struct Installment {
  int Number = 0;  // 1-based
  std::string Date;
  std::int64_t Cents = 0;
  std::string Document;  // "i/N", after the prefix and a space when there is one
};

// Which part of a plan is unusable; the handler names the field.
enum class PlanError { Count, Days, Date, Amount, TooSmall };

// The installments of a plan. A total split in N parts gives each the whole
// cents of total / N, and the remainder to the first, so the sum is the total
// exactly; a total smaller than one cent per installment is TooSmall (no
// installment of zero is written).
std::expected<std::vector<Installment>, PlanError> build(const Plan& plan);

// The due date of installment k (0-based): monthly plans keep the day of the
// first date, on the last day of shorter months (31 January, 28 or 29
// February, 31 March); every-N-days plans add k * days.
std::string dueDate(const std::string& firstDate, Interval every, int days, int k);

// Whole cents of an amount already read by the amount rule, when it has no
// finer part; PlanError::Amount otherwise.
std::expected<std::int64_t, PlanError> toCents(double amount);

}  // namespace installments
