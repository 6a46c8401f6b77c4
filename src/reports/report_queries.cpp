#include "reports/report_queries.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/strings.h"
#include "reports/report_cells.h"

namespace reports {

namespace {

const std::string kFromPlanos = kFromFluxo + kPlanoJoin;
const std::string kJoins = kFromPlanos + kCaixaJoin;

// The reports that sum per category read the entries' sums per category code
// (subquery g: codigo, entrada, saida, and what the report adds to it) and
// name the codes afterwards. The report's conditions and " GROUP BY
// f.codigoplanodecontas ... ) g" + kCategoryOfSums close the subquery.
const std::string kFromCategorySums =
    fmt::format(" FROM (SELECT f.codigoplanodecontas AS codigo, SUM({}) AS entrada, SUM({}) AS saida",
                fluxo_sql::kIncome, fluxo_sql::kExpense);
const std::string kCategoryOfSums = " LEFT JOIN planodecontas p ON g.codigo = p.CodigoPlanoDeContas";

}  // namespace

Result<ReportCursor> openListagem(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  static const std::string select =
      "SELECT COALESCE(f.datamovimento, '') AS datamovimento, COALESCE(f.numerodocumento, '') AS numerodocumento,"
      " COALESCE(f.historico, '') AS historico, COALESCE(c.descricao, 'Sem Caixa') AS caixa_nome,"
      " COALESCE(p.Descricao, 'Sem Plano') AS plano_nome, COALESCE(f.valorentrada, 0) AS valorentrada,"
      " COALESCE(f.valorsaida, 0) AS valorsaida, COALESCE(f.dataocorrencia, '') AS dataocorrencia, f.confirmacao" +
      kJoins;
  return openReportQuery(conn, user, filtros, select, " ORDER BY f.datamovimento ASC, f.codigofluxo ASC",
                         kListagemError);
}

ListagemLine readListagem(db::Statement& st) {
  return ListagemLine{st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(7),
                      st.getDouble(5), st.getDouble(6), !st.isNull(8) && st.getInt(8) != 0};
}

Result<ReportCursor> openSintetico(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  // The entries are first summed per category code, then named: the large
  // sort works on small rows.
  static const std::string select =
      "SELECT COALESCE(p.Mnemonico, '') AS mnemonico, COALESCE(p.Descricao, 'Sem Plano') AS descricao, "
      "COALESCE(SUM(g.entrada), 0) AS total_entrada, COALESCE(SUM(g.saida), 0) AS total_saida" +
      kFromCategorySums + kFromFluxo;
  return openReportQuery(conn, user, filtros, select,
                         " GROUP BY f.codigoplanodecontas) g" + kCategoryOfSums +
                             " GROUP BY p.CodigoPlanoDeContas, p.Mnemonico, p.Descricao ORDER BY p.Descricao ASC",
                         kSinteticoError);
}

SinteticoLine readSintetico(db::Statement& st) {
  return SinteticoLine{planoLabel(st.getText(0), st.getText(1)), st.getDouble(2), st.getDouble(3)};
}

Result<ReportCursor> openAnalitico(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  static const std::string select =
      "SELECT COALESCE(f.datamovimento, '') AS datamovimento, COALESCE(f.numerodocumento, '') AS numerodocumento,"
      " COALESCE(f.historico, '') AS historico, COALESCE(f.valorentrada, 0) AS valorentrada,"
      " COALESCE(f.valorsaida, 0) AS valorsaida, COALESCE(c.descricao, 'Sem Caixa') AS caixa_nome,"
      " COALESCE(p.Mnemonico, '') AS mnemonico, COALESCE(p.Descricao, 'Sem Plano') AS plano_nome" +
      kJoins;
  return openReportQuery(conn, user, filtros, select, " ORDER BY c.descricao ASC, p.Descricao ASC, f.datamovimento ASC",
                         kAnaliticoError);
}

AnaliticoLine readAnalitico(db::Statement& st) {
  return AnaliticoLine{st.getText(0), st.getText(1), st.getText(2), st.getText(5),
                       planoLabel(st.getText(6), st.getText(7)), st.getDouble(3), st.getDouble(4)};
}

FiltrosFluxo fluxoFuturoFiltros(const FiltrosFluxo& filtros) {
  FiltrosFluxo open = filtros;
  open.Situacao = "abertos";
  return open;
}

Result<ReportCursor> openFluxoFuturo(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  static const std::string select =
      "SELECT COALESCE(f.dataocorrencia, '') AS dataocorrencia, COALESCE(f.numerodocumento, '') AS numerodocumento,"
      " COALESCE(f.historico, '') AS historico, COALESCE(c.descricao, 'Sem Caixa') AS caixa_nome,"
      " COALESCE(p.Descricao, 'Sem Plano') AS plano_nome, COALESCE(f.valorentrada, 0) AS valorentrada,"
      " COALESCE(f.valorsaida, 0) AS valorsaida" +
      kJoins;
  return openReportQuery(conn, user, fluxoFuturoFiltros(filtros), select,
                         " ORDER BY f.dataocorrencia ASC, f.codigofluxo ASC", kFluxoFuturoError, {},
                         "(f.confirmacao = 0 OR f.confirmacao IS NULL)");
}

FluxoFuturoLine readFluxoFuturo(db::Statement& st) {
  return FluxoFuturoLine{st.getText(0), st.getText(1), st.getText(2), st.getText(3),
                         st.getText(4), st.getDouble(5), st.getDouble(6)};
}

Result<DreData> collectDre(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  static const std::string select =
      "SELECT COALESCE(p.Tipo, 'D') AS tipo, COALESCE(p.Descricao, 'Sem Plano') AS plano_nome, g.mes AS mes_ano, "
      "COALESCE(SUM(g.entrada), 0) AS total_entrada, COALESCE(SUM(g.saida), 0) AS total_saida" +
      kFromCategorySums + ", strftime('%Y-%m', f.datamovimento) AS mes" + kFromFluxo;
  auto cursor = openReportQuery(conn, user, filtros, select,
                                " GROUP BY f.codigoplanodecontas, mes) g" + kCategoryOfSums +
                                    " GROUP BY p.Tipo, p.Descricao, mes_ano ORDER BY p.Tipo DESC, p.Descricao ASC",
                                kDreError);
  if (!cursor) return std::unexpected(cursor.error());

  DreData data;
  std::set<std::string> months;
  auto read = forEachRow(*cursor, kDreError, [&](db::Statement& st) {
    const std::string month = st.isNull(2) ? std::string() : st.getText(2);
    if (!month.empty()) {
      months.insert(month);
      std::string name = st.getText(1);
      if (name.empty()) name = "Sem Plano";
      const std::string tipo = str::upperAscii(st.getText(0));
      // The kind of the category decides the side; the other amount of the
      // group is not part of the statement.
      if (tipo == "C" || tipo == "R") data.incomes[name][month] += st.getDouble(3);
      else data.expenses[name][month] += st.getDouble(4);
    }
    return true;
  });
  if (!read) return std::unexpected(read.error());
  data.months.assign(months.begin(), months.end());
  return data;
}

Result<CurvaABC> collectCurvaABC(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  static const std::string select =
      "SELECT COALESCE(p.Descricao, 'Sem Plano') AS plano_nome, COALESCE(SUM(g.saida), 0) AS total_saida" +
      kFromCategorySums + kFromFluxo;
  auto cursor = openReportQuery(conn, user, filtros, select,
                                " GROUP BY f.codigoplanodecontas) g" + kCategoryOfSums +
                                    " GROUP BY p.CodigoPlanoDeContas, p.Descricao ORDER BY total_saida DESC",
                                kCurvaAbcError, "f.valorsaida > 0");
  if (!cursor) return std::unexpected(cursor.error());

  CurvaABC curve;
  auto read = forEachRow(*cursor, kCurvaAbcError, [&](db::Statement& st) {
    if (const double v = st.getDouble(1); v > 0) {
      curve.items.push_back({st.getText(0), v});
      curve.total += v;
    }
    return true;
  });
  if (!read) return std::unexpected(read.error());
  return curve;
}

AbcShare AbcWalk::next(double valor) {
  spent_ += valor;
  AbcShare s;
  // Shares from the amounts themselves, so that 300 of 1000 is exactly 30 and
  // the accumulated share of the last item exactly 100.
  s.share = total_ > 0 ? valor * 100 / total_ : 0;
  s.accumulated = std::min(100.0, total_ > 0 ? spent_ * 100 / total_ : 0);
  // A above 80 % accumulated is B, above 95 % C; decided on the figure shown
  // (two decimals).
  const double shown = std::round(s.accumulated * 100) / 100;
  s.cls = shown > 95 ? 'C' : shown > 80 ? 'B' : 'A';
  return s;
}

}  // namespace reports
