#pragma once
// Turns a ledger filter and the logged-in user into SQL conditions over the
// entries table (alias f), and a sort request into an ORDER BY list. Shared by
// the ledger, the CSV export and the financial reports.
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.h"
#include "models/fluxo.h"
#include "models/session_user.h"

namespace fluxo_sql {

// The two readings of the deletion marker, written the same way everywhere so
// that every listing and every sum agree on what "deleted" means. IN compares
// as "=" does, with the column's affinity: 0 and '0' are both listed so that a
// file whose column has none reads the same.
inline constexpr std::string_view kLive = "(f.excluido IN (0, '0', 'N') OR f.excluido IS NULL)";
inline constexpr std::string_view kDeleted = "(f.excluido IN (1, '1', 'S'))";
// Amounts with a deleted entry counted as zero.
inline constexpr std::string_view kIncome = "CASE WHEN f.excluido IN (1, '1', 'S') THEN 0 ELSE f.valorentrada END";
inline constexpr std::string_view kExpense = "CASE WHEN f.excluido IN (1, '1', 'S') THEN 0 ELSE f.valorsaida END";

// Entries that are no side of a transfer between boxes, for the income and
// expense figures (an internal movement is neither). Written over the row id:
// the subquery reads only the small partial index of transfer entries, and a
// sum the movement-date index answered alone still reads no table row.
inline constexpr std::string_view kNotTransfer =
    "f.codigofluxo NOT IN (SELECT codigofluxo FROM fluxo WHERE codigotransferencia IS NOT NULL)";

inline constexpr const char* kDefaultOrder = "f.datamovimento ASC, f.codigofluxo ASC";

}  // namespace fluxo_sql

struct WhereClause {
  std::vector<std::string> Conditions;
  // Only live entries pass: their amounts need no deleted-as-zero test.
  bool LiveOnly = false;
  db::Params Args;      // in the order of the "?" across Conditions
  std::string Joined;   // Conditions joined with " AND ", empty when there are none

  // " WHERE " + Joined, or nothing when there is no condition.
  std::string sql() const { return Joined.empty() ? "" : " WHERE " + Joined; }
};

// Balance mode is the variant for the balance before the movement period: live
// entries only, dated up to the day before PeriodoMovIni, no other date bound
// and no shortcut.
WhereClause buildWhereClause(bool balanceMode, const FiltrosFluxo& filtros, const SessionUser& user);

// The deleted entries an ordinary user sees, and may therefore restore: those
// last written under his login ("sistema" when the login is empty) or under his
// display name. The condition over the given column takes ownEntriesArgs().
std::string ownEntriesCondition(std::string_view usuarioColumn);
db::Params ownEntriesArgs(const SessionUser& user);

// The ORDER BY list of a request such as "f.valorentrada_DESC,caixa_nome_ASC".
// Only known keys and the words ASC and DESC reach the result; without a valid
// item the default order applies.
std::string parseSortCols(std::string_view sortCols);

// The entries an ordinary user may see, over the entry's box column: entries of
// administrator-only boxes, and of codes that name no box at all, stay hidden.
std::string openBoxCondition(std::string_view column);

// True for a real calendar date written YYYY-MM-DD.
bool isCalendarDate(std::string_view text);

// True for a stored movement date written "YYYY-MM-DD" or "YYYY-MM-DD
// HH:MM:SS" with a real calendar date and time: SQLite's strftime reads its
// day and month as its first ten and seven characters. Other forms (which
// strftime may read otherwise, carrying an impossible day into the next
// month, or not at all) are left to SQLite.
bool isPlainMovementDate(std::string_view text);
