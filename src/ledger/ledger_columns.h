#pragma once
// The columns of the ledger grid, in the order the main page shows them. The
// page and every export of what the page shows read this one list.
#include <span>

namespace ledger {

enum class ColumnKind {
  CashBox,     // box name, or its code when the box has no name
  MovementDate,
  Document,
  Description,
  Category,    // category mnemonic
  Income,      // blank when zero
  Expense,     // blank when zero
  DueDate,
  Status,
  Balance,     // running balance
  Code,        // entry number; blank on the opening-balance row
  User,
  CreatedAt,   // date and time
  UpdatedAt,   // date and time
};

struct Column {
  const char* SortKey;  // empty for the balance, which is not sortable
  const char* Label;    // dictionary key
  const char* Class;    // cell class on the page
  ColumnKind Kind;
  double Width;         // in characters, for a spreadsheet
};

std::span<const Column> columns();

}  // namespace ledger
