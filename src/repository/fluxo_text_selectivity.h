#pragma once
// Decides which text conditions of a ledger filter the trigram index of the
// entries' texts narrows. The index hands over its candidates as entry
// numbers, and each candidate is then read by number: a handful costs almost
// nothing, while a text that a large share of the entries hold (a word such
// as "venda") costs more read that way than the plain scan, whose listing in
// date order stops after one page. So the index is used for a text only when
// it finds at most one entry in twenty (and never fewer than a floor, so that
// small ledgers use it too).
#include "db/database.h"
#include "models/fluxo.h"

namespace fluxo_text_selectivity {

// Sets the filter's *PeloIndice flags. A failed look-up leaves a flag unset:
// the plain condition then runs, with the same rows.
void mark(db::Connection& conn, FiltrosFluxo& filtros);
void mark(db::Database& database, FiltrosFluxo& filtros);

}  // namespace fluxo_text_selectivity
