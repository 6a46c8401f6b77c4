#include "repository/saldos_caixas_queries.h"

#include <fmt/core.h>

#include "repository/fluxo_filter.h"

namespace saldos_sql {

namespace {
constexpr const char* kAberto = "(f.confirmacao = 0 OR f.confirmacao IS NULL)";
}  // namespace

std::string vencidoCondition() {
  // The due date's text compared with today's: a stored "YYYY-MM-DD HH:MM:SS"
  // of today sorts after "YYYY-MM-DD", so only earlier days are overdue. An
  // empty or missing due date never is.
  return fmt::format("({} AND f.dataocorrencia IS NOT NULL AND f.dataocorrencia <> '' AND f.dataocorrencia < ?)",
                     kAberto);
}

std::string porCaixa(bool admin) {
  // Movement dates are bounded as the ledger's filter bounds them: as texts,
  // up to the last second of the day. The sums are taken apart (income, then
  // expense) as the ledger's totals take them, so that both agree to the cent.
  std::string where(fluxo_sql::kLive);
  if (!admin) where += " AND " + openBoxCondition("f.codigocontas");
  return fmt::format(
      "SELECT f.codigocontas, "
      "COALESCE(SUM(CASE WHEN f.datamovimento <= ? THEN f.valorentrada END), 0), "
      "COALESCE(SUM(CASE WHEN f.datamovimento <= ? THEN f.valorsaida END), 0), "
      "COALESCE(SUM(CASE WHEN ? = '' OR f.datamovimento <= ? THEN f.valorentrada END), 0), "
      "COALESCE(SUM(CASE WHEN ? = '' OR f.datamovimento <= ? THEN f.valorsaida END), 0), "
      "COALESCE(SUM(CASE WHEN {0} THEN f.valorentrada END), 0), "
      "COALESCE(SUM(CASE WHEN {0} THEN f.valorsaida END), 0), "
      "COALESCE(SUM(CASE WHEN {1} THEN 1 ELSE 0 END), 0) "
      "FROM fluxo f WHERE {2} GROUP BY f.codigocontas",
      kAberto, vencidoCondition(), where);
}

std::string porCaixaKept(bool admin) {
  // The kept totals (whole cents), one row each, with SQLite's reading of
  // each bound beside it: the repository adds them up per box. Grouping here
  // would sort every row first, which costs more than the sums themselves.
  std::string where = "f.excluido = 'N'";
  if (!admin) where += " AND " + openBoxCondition("f.codigocontas");
  return fmt::format(
      "SELECT f.codigocontas, f.datamovimento <= ?, (? = '' OR f.datamovimento <= ?), {0}, {1}, f.quantidade, "
      "f.entradas, f.saidas FROM fluxo_totais_caixa f WHERE {2}",
      kAberto, vencidoCondition(), where);
}

db::Params porCaixaKeptArgs(const SaldosCaixasDatas& d) {
  const std::string fim = d.FimPeriodo.empty() ? "" : d.FimPeriodo + " 23:59:59";
  return {d.Hoje + " 23:59:59", fim, fim, d.Hoje};
}

db::Params porCaixaArgs(const SaldosCaixasDatas& d) {
  const std::string hoje = d.Hoje + " 23:59:59";
  const std::string fim = d.FimPeriodo.empty() ? "" : d.FimPeriodo + " 23:59:59";
  return {hoje, hoje, fim, fim, fim, fim, d.Hoje};
}

}  // namespace saldos_sql
