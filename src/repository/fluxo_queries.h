#pragma once
// The statements of one ledger page. The repository runs them; the benchmark
// runs the very same texts through the bare SQLite library to compare.
#include <cstdint>
#include <string>
#include <string_view>

#include "repository/fluxo_filter.h"

namespace fluxo_sql {

inline constexpr std::int64_t kPageSize = 100;
// The highest page whose first row's offset a 64-bit number still holds; any
// page asked beyond it is read as this one (past the last, so no rows).
inline constexpr std::int64_t kHighestPage = INT64_MAX / kPageSize + 1;

// COUNT(*) and the two deleted-as-zero sums of every matching row.
std::string totals(const WhereClause& where);
// The same two figures read from a table of kept totals that can answer the
// filter (fluxo_totais::tableFor).
std::string keptTotals(const WhereClause& where, std::string_view table);
std::string keptOpeningBalance(const WhereClause& where, std::string_view table);
// The two deleted-as-zero sums under balance-mode conditions.
std::string openingBalance(const WhereClause& where);
// Net amount of the first rows of the listing; takes one more argument after
// the WHERE arguments: the number of rows.
std::string balanceBefore(const WhereClause& where, const std::string& orderBy);
// The page query without its LIMIT clause (the text the main page shows).
std::string page(const WhereClause& where, const std::string& orderBy);
// The 1-based row number of one entry (one argument after the WHERE
// arguments) in the listing's order; no row when the filter leaves it out.
std::string positionOf(const WhereClause& where, const std::string& orderBy);
// In the default order (movement date, then number) the row number is
// counted instead of ranked, so that the movement-date index serves it:
// entryInFilter gives the entry's movement date when the filter keeps it (the
// number, then the WHERE arguments); rowsBefore counts the rows of the filter that
// sort before a movement date and number, in three disjoint parts (no date;
// an earlier date; the same date and a lower number), taking the WHERE
// arguments, the date and the WHERE arguments, the date, the number and the
// WHERE arguments. A NULL date takes rowsBeforeUndated: the number, then the
// WHERE arguments.
std::string entryInFilter(const WhereClause& where);
std::string rowsBefore(const WhereClause& where);
std::string rowsBeforeUndated(const WhereClause& where);
// rowsBefore with its first two parts read from a table of kept totals.
std::string keptRowsBefore(const WhereClause& where, std::string_view table);
// In the default order, the net amount of the rows before an entry of the
// page, split as rowsBefore: with the kept totals for the rows of earlier
// dates (or none), taking the date and the WHERE arguments, then the date,
// the number and the WHERE arguments; and for an entry without a date, the
// number and the WHERE arguments.
std::string keptBalanceBefore(const WhereClause& where, std::string_view table);
std::string balanceBeforeUndated(const WhereClause& where);
// One entry by number (one argument), table columns only.
std::string byId();
// The page query limited to one page starting at offset.
std::string pageLimit(const std::string& pageSql, std::int64_t offset);

}  // namespace fluxo_sql
