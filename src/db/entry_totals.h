#pragma once
// Totals of the entries kept per movement date, box and status by triggers on
// the entries table, so every write (this program's or any other program's
// through SQLite) moves them in its own transaction. The ledger's totals, the
// balance panel, the dashboard and the category reports read these few rows
// instead of the entries.
//
// Two tables, keyed by the stored movement date exactly as it is (so a bound on
// it compares as on the entries), amounts in whole cents:
//   fluxo_totais_caixa  every entry: date, box, cleared (confirmacao 1) or open
//                       (0), live (excluido 'N') or deleted ('S'), and the due
//                       date of an open entry (NULL for a cleared one)
//   fluxo_totais_plano  live entries only: date, box, category, cleared or open,
//                       transfer side (transferencia 1) or not (0)
// The key columns bear the entries' names and read as the entries' do, so the
// ledger filter's conditions on them apply to these tables unchanged.
// An entry whose values these keys cannot hold exactly (an amount finer than a
// cent, negative or not a number, a deletion marker or clearing status of an
// unknown form, a code that is not a whole number) is only counted in
// `irregulares`; while any such entry exists, readers use the entries instead.
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/sqlite.h"

namespace db {

// Creates the tables, their indexes and the triggers when missing. A file
// that lacked the tables or any trigger has its totals filled from the entries
// in the same transaction (writes may have happened without the triggers).
Result<> createEntryTotals(Connection& conn);

// True for the tables of kept totals: derived from the entries, no records.
bool isEntryTotalsTable(std::string_view table);

// Recomputes both tables from the entries.
Result<> rebuildEntryTotals(Connection& conn);

// True when both tables hold exactly what the entries give now (one grouped
// pass over the entries each).
Result<bool> entryTotalsInStep(Connection& conn);

// The check above, and a rebuild when it fails; true when a rebuild was needed.
Result<bool> repairEntryTotals(Connection& conn);

// True while an entry the totals cannot hold exists (see above).
Result<bool> entryTotalsIrregular(Connection& conn);

// For a bulk write of many entries inside the caller's transaction: suspend
// drops the triggers, resume refills the totals in one grouped pass and puts
// the triggers back (instead of a trigger run per row). A rollback in between
// brings the triggers back as they were.
Result<> suspendEntryTotals(Connection& conn);
Result<> resumeEntryTotals(Connection& conn);

}  // namespace db
