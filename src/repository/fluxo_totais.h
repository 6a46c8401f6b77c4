#pragma once
// Which table of kept totals (db/entry_totals.h) can answer a ledger filter in
// place of the entries. The totals' key columns bear the entries' names and
// read as theirs do, so the filter's own conditions (buildWhereClause) apply to
// the chosen table, named f, unchanged; only the amounts are read otherwise
// (whole cents in `entradas` and `saidas`, `quantidade` entries per row).
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.h"
#include "models/fluxo.h"
#include "models/session_user.h"

namespace fluxo_totais {

// The totals table that holds every entry the filter can keep and every value
// its conditions read, or nullopt when the entries must be read. Transfers
// left out ask for the per-category table, which knows them.
std::optional<std::string_view> tableFor(const FiltrosFluxo& f, const SessionUser& user, bool balanceMode,
                                         bool withoutTransfers = false);

// The condition that leaves the transfer sides out of a per-category table.
inline constexpr std::string_view kNotTransfer = "f.transferencia = 0";

// The sums of a totals table's rows as the entries' sums read them: income
// and expense with deleted entries as zero, in currency units.
inline constexpr std::string_view kIncome =
    "COALESCE(SUM(CASE WHEN f.excluido = 'S' THEN 0 ELSE f.entradas END), 0) / 100.0";
inline constexpr std::string_view kExpense =
    "COALESCE(SUM(CASE WHEN f.excluido = 'S' THEN 0 ELSE f.saidas END), 0) / 100.0";

// True when the totals may be read on this connection now: no entry they
// cannot hold exists. A failure to tell reads as false.
bool usable(db::Connection& conn);

}  // namespace fluxo_totais
