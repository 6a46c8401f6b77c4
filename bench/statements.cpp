#include "statements.h"

#include <sqlite3.h>

#include "repository/dashboard_queries.h"
#include "repository/fluxo_queries.h"
#include "repository/fluxo_totais.h"
#include "repository/fluxo_text_selectivity.h"

namespace bench {

namespace {
// The look-up that tells whether the kept totals may be read.
const RawStatement kTotalsUsable{"SELECT EXISTS (SELECT 1 FROM fluxo_totais_caixa WHERE irregulares <> 0)", {}};
}  // namespace

std::vector<RawStatement> ledgerStatements(const FiltrosFluxo& f, const SessionUser& u, bool openingOnly,
                                           bool withKept) {
  // The generated ledger holds no entry the kept totals cannot hold, so the
  // program reads them wherever the filter lets it; so do these.
  const WhereClause balance = buildWhereClause(true, f, u);
  const auto keptBalance = withKept ? fluxo_totais::tableFor(f, u, true) : std::nullopt;
  std::vector<RawStatement> opening;
  if (keptBalance) opening.push_back(kTotalsUsable);
  opening.push_back({keptBalance ? fluxo_sql::keptOpeningBalance(balance, *keptBalance)
                                 : fluxo_sql::openingBalance(balance),
                     balance.Args});
  if (openingOnly) return opening;
  const WhereClause where = buildWhereClause(false, f, u);
  const std::string order = parseSortCols(f.SortCols);
  const std::int64_t page = f.Pagina < 1 ? 1 : f.Pagina;
  const std::int64_t offset = (page - 1) * fluxo_sql::kPageSize;
  const auto kept = withKept ? fluxo_totais::tableFor(f, u, false) : std::nullopt;
  std::vector<RawStatement> out;
  if (kept) out.push_back(kTotalsUsable);
  out.push_back({kept ? fluxo_sql::keptTotals(where, *kept) : fluxo_sql::totals(where), where.Args});
  if (!f.PeriodoMovIni.empty()) out.insert(out.end(), opening.begin(), opening.end());
  if (offset > 0) {
    db::Params args = where.Args;
    args.emplace_back(offset);
    out.push_back({fluxo_sql::balanceBefore(where, order), args});
  }
  out.push_back({fluxo_sql::pageLimit(fluxo_sql::page(where, order), offset), where.Args});
  return out;
}

MarkedFilter markTextIndex(const std::string& file, const FiltrosFluxo& filtros) {
  MarkedFilter out{filtros, {}};
  auto conn = db::Connection::open(file);
  if (!conn) return out;
  out.statements = tracedStatements(**conn, [&] { fluxo_text_selectivity::mark(**conn, out.filtros); });
  return out;
}

std::vector<RawStatement> dashboardStatements(const std::string& dataIni, const std::string& dataFim,
                                              const std::vector<std::string>& caixas,
                                              const std::vector<std::string>& planos, const SessionUser& user,
                                              bool kept) {
  const auto c = dashboard_sql::condition(dataIni, dataFim, caixas, planos, user, kept);
  if (!kept) return {{dashboard_sql::rows(c), c.Args}};
  return {kTotalsUsable, {dashboard_sql::keptRows(c), c.Args}};
}

std::vector<RawStatement> tracedStatements(db::Connection& conn, const std::function<void()>& work) {
  std::vector<RawStatement> out;
  auto trace = [](unsigned, void* ctx, void* stmt, void*) -> int {
    auto* list = static_cast<std::vector<RawStatement>*>(ctx);
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql) {
      std::string text = sql;
      // Transaction control is no work of the statements; nor are the
      // statements SQLite runs inside them: a trigger's, written as a "--"
      // comment, and the full-text module's own over its tables ('main'.'...'),
      // which the statement that caused them runs again anyway.
      const bool inner = text.starts_with("--") || text.find("'main'.") != std::string::npos;
      if (!inner && !text.starts_with("BEGIN") && !text.starts_with("COMMIT") && !text.starts_with("ROLLBACK"))
        list->push_back({text, {}});
      sqlite3_free(sql);
    }
    return 0;
  };
  sqlite3_trace_v2(conn.raw(), SQLITE_TRACE_STMT, trace, &out);
  work();
  sqlite3_trace_v2(conn.raw(), 0, nullptr, nullptr);
  return out;
}

}  // namespace bench
