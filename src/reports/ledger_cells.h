#pragma once
// One ledger row as the cells of the grid's columns, typed so that each
// export writes them in its own form (text in the page language, or real
// numbers and dates in a workbook).
#include <string>
#include <vector>

#include "models/fluxo.h"

namespace reports {

struct LedgerCell {
  enum class Type { Blank, Text, Date, DateTime, Money, Integer };
  Type type = Type::Blank;
  std::string text;   // Text: the words; Date and DateTime: the stored date text
  double number = 0;  // Money and Integer
};

// The words the cells take from the dictionary, looked up once per export
// rather than once per row.
struct LedgerWords {
  explicit LedgerWords(const std::string& lang);
  std::string cleared, open, deleted, openingBalance;
};

// The cells of one row, one per column of ledger::columns(), into out.
void ledgerCells(const Fluxo& f, const LedgerWords& words, std::vector<LedgerCell>& out);

// The column headings in the page language.
std::vector<std::string> ledgerHeadings(const std::string& lang);

}  // namespace reports
