#include "repository/dashboard_queries.h"

#include <chrono>
#include <fmt/core.h>

#include "core/strings.h"
#include "repository/fluxo_filter.h"
#include "repository/fluxo_totais.h"

namespace dashboard_sql {

namespace {

// The same sight rule as the ledger's: an ordinary user never sees entries of
// administrator-only boxes, nor of codes that name no box (a NULL code excepted).
constexpr std::string_view kBoxRestriction =
    "(f.codigocontas IS NULL OR f.codigocontas IN (SELECT codigocontas FROM contas WHERE administrador IS NULL OR "
    "administrador = 0))";

void addIn(Condition& c, std::string_view column, const std::vector<std::string>& codes) {
  std::vector<std::string> marks;
  for (const auto& code : codes) {
    std::string trimmed = str::trim(code);
    if (trimmed.empty()) continue;
    marks.emplace_back("?");
    // Bound as text: the column's integer affinity makes "3" match 3.
    c.Args.emplace_back(std::move(trimmed));
  }
  if (marks.empty()) return;
  c.Sql += fmt::format(" AND {} IN ({})", column, str::join(marks, ","));
}

}  // namespace

Condition condition(const std::string& dataIni, const std::string& dataFim, const std::vector<std::string>& caixas,
                    const std::vector<std::string>& planos, const SessionUser& user, bool kept) {
  Condition c;
  // Transfers between boxes are neither income nor expense.
  c.Sql = fmt::format("f.datamovimento >= ? AND f.datamovimento <= ? AND {} AND {}", fluxo_sql::kLive,
                      kept ? fluxo_totais::kNotTransfer : fluxo_sql::kNotTransfer);
  c.Args = {dataIni + " 00:00:00", dataFim + " 23:59:59"};
  addIn(c, "f.codigocontas", caixas);
  addIn(c, "f.codigoplanodecontas", planos);
  if (!user.isAdmin()) c.Sql += fmt::format(" AND {}", kBoxRestriction);
  return c;
}

std::string rows(const Condition& c) {
  return "SELECT f.datamovimento, f.valorentrada, f.valorsaida, f.codigoplanodecontas FROM fluxo f WHERE " + c.Sql;
}

std::string keptRows(const Condition& c) {
  return "SELECT f.datamovimento, f.entradas / 100.0, f.saidas / 100.0, f.codigoplanodecontas FROM fluxo_totais_plano f "
         "WHERE " +
         c.Sql;
}

std::string categories() { return "SELECT CodigoPlanoDeContas, COALESCE(Descricao, 'Outros') FROM planodecontas"; }

std::string dayOf() { return "SELECT strftime('%Y-%m-%d', ?)"; }

}  // namespace dashboard_sql

DashboardPeriod effectivePeriod(const std::string& dataIni, const std::string& dataFim, std::string_view today) {
  DashboardPeriod p{dataIni, dataFim};
  if (!p.DataIni.empty() && !p.DataFim.empty()) return p;
  using namespace std::chrono;
  // today comes from the clock, always a valid date.
  const int y = std::stoi(std::string(today.substr(0, 4)));
  const unsigned m = static_cast<unsigned>(std::stoi(std::string(today.substr(5, 2))));
  const year_month_day_last last{year{y} / month{m} / std::chrono::last};
  if (p.DataIni.empty()) p.DataIni = fmt::format("{:04d}-{:02d}-01", y, m);
  if (p.DataFim.empty()) p.DataFim = fmt::format("{:04d}-{:02d}-{:02d}", y, m, static_cast<unsigned>(last.day()));
  return p;
}
