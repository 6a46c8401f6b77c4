#pragma once
// The statements a piece of the program runs, for timing them on the bare
// library beside it.
#include <functional>
#include <string>
#include <vector>

#include "db/sqlite.h"
#include "models/fluxo.h"
#include "models/session_user.h"
#include "raw_sqlite.h"

namespace bench {

// What GetFluxos runs for a filter, in its order; with openingOnly, what
// GetSaldoAnterior runs. Without kept, what it runs on a file without the
// entries' kept totals (an older build's).
std::vector<RawStatement> ledgerStatements(const FiltrosFluxo& filtros, const SessionUser& user,
                                           bool openingOnly = false, bool kept = true);

// A ledger filter as the handlers pass it on: its texts marked for the
// text index against the file, and the statements that marking ran.
struct MarkedFilter {
  FiltrosFluxo filtros;
  std::vector<RawStatement> statements;
};
MarkedFilter markTextIndex(const std::string& file, const FiltrosFluxo& filtros);

// What GetDashboardData runs for a period, in its order.
std::vector<RawStatement> dashboardStatements(const std::string& dataIni, const std::string& dataFim,
                                              const std::vector<std::string>& caixas,
                                              const std::vector<std::string>& planos, const SessionUser& user,
                                              bool kept = true);

// Every statement that work prepares on the connection, caught through
// SQLite's statement trace with its arguments written in.
std::vector<RawStatement> tracedStatements(db::Connection& conn, const std::function<void()>& work);

}  // namespace bench
