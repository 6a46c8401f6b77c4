#pragma once
// One line of a bank statement as it will be stored, and what the reader
// could not make of it.
#include <string>
#include <vector>

struct StatementLine {
  std::size_t Row = 0;         // position in the file: the OFX transaction or the CSV record (1-based)
  std::string Date;            // YYYY-MM-DD, empty when unreadable
  double Amount = 0;           // signed: income positive, expense negative
  bool AmountRead = false;
  std::string Description;
  std::string Document;
  std::string Fitid;           // the bank's transaction id (OFX only)
  std::string Category;        // the category text of the file, when a column holds one

  // Columns whose value could not be read, each with the raw text.
  struct Problem {
    std::string Column;
    std::string Value;
  };
  std::vector<Problem> Problems;

  bool readable() const { return Problems.empty(); }
};
