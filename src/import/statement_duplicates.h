#pragma once
// A statement line that is already in the box: same date, same amount, and the
// same bank transaction id (OFX) or the same description (CSV).
#include <cstdint>
#include <string>
#include <vector>

#include "import/statement_line.h"

// An entry of the box as the comparison sees it.
struct StoredEntry {
  std::string Date;  // YYYY-MM-DD
  std::int64_t Cents = 0;  // income positive, expense negative
  std::string Fitid;
  std::string Description;
};

std::int64_t toCents(double amount);

// For each line, whether it matches a stored entry. Each stored entry answers
// for one line only, so two equal purchases on one day stay two lines when the
// box holds only one of them.
std::vector<bool> markDuplicates(const std::vector<StatementLine>& lines, const std::vector<StoredEntry>& stored,
                                 bool byFitid);
