#pragma once
// Ledger rows as the listing statements return them, shared by the page
// reader and the full listing of an export.
#include "db/sqlite.h"
#include "models/fluxo.h"

namespace fluxo_rows {

// The 17 table columns in the order of the entry statements.
void readTableColumns(const db::Statement& st, Fluxo& f);
// The table columns plus the four joined values of the page statement.
void readPageRow(const db::Statement& st, Fluxo& f);
// The row that carries the balance before the movement period into the listing.
Fluxo openingBalanceRow(const FiltrosFluxo& filtros, double saldo);

}  // namespace fluxo_rows
