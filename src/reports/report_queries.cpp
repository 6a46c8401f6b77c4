#include "reports/report_queries.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/strings.h"
#include "reports/report_cells.h"
#include "repository/fluxo_totais.h"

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

// The same sums per category code read from the kept per-category totals.
const std::string kFromKeptCategorySums =
    fmt::format(" FROM (SELECT f.codigoplanodecontas AS codigo, {} AS entrada, {} AS saida", fluxo_totais::kIncome,
                fluxo_totais::kExpense);
const std::string kFromKept = " FROM fluxo_totais_plano f";

// Whether the kept per-category totals answer the report's filter now; they
// know the transfer sides, which these reports leave out.
bool fromKept(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  return fluxo_totais::tableFor(filtros, user, false, true) && fluxo_totais::usable(conn);
}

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

// The synthetic report, the income statement and the ABC curve leave the
// transfers between boxes out (fluxo_sql::kNotTransfer): they are no income
// and no expense.
Result<ReportCursor> openSintetico(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  // The entries are first summed per category code, then named: the large
  // sort works on small rows.
  static const std::string named =
      "SELECT COALESCE(p.Mnemonico, '') AS mnemonico, COALESCE(p.Descricao, 'Sem Plano') AS descricao, "
      "COALESCE(SUM(g.entrada), 0) AS total_entrada, COALESCE(SUM(g.saida), 0) AS total_saida";
  static const std::string select = named + kFromCategorySums + kFromFluxo;
  static const std::string keptSelect = named + kFromKeptCategorySums + kFromKept;
  static const std::string tail = " GROUP BY f.codigoplanodecontas) g" + kCategoryOfSums +
                                  " GROUP BY p.CodigoPlanoDeContas, p.Mnemonico, p.Descricao ORDER BY p.Descricao ASC";
  if (fromKept(conn, user, filtros))
    return openReportQuery(conn, user, filtros, keptSelect, tail, kSinteticoError, fluxo_totais::kNotTransfer);
  return openReportQuery(conn, user, filtros, select, tail, kSinteticoError, fluxo_sql::kNotTransfer);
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
  // Entries of one box, category and moment come in their number's order.
  return openReportQuery(conn, user, filtros, select,
                         " ORDER BY c.descricao ASC, p.Descricao ASC, f.datamovimento ASC, f.codigofluxo ASC",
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

namespace {

// A category as the income statement and the ABC curve name it.
struct Category {
  std::string tipo = "D", nome = "Sem Plano";
};

// Every category by code; an entry whose code names none reads as
// Category{}. Fails as the report whose prefix it gets.
Result<std::map<std::int64_t, Category>> readCategories(db::Connection& conn, std::string_view errorPrefix) {
  std::map<std::int64_t, Category> out;
  auto r = conn.query("SELECT CodigoPlanoDeContas, COALESCE(Tipo, 'D'), COALESCE(Descricao, 'Sem Plano') FROM "
                      "planodecontas",
                      {}, [&](db::Statement& st) {
                        out[st.getInt(0)] = Category{st.getText(1), st.getText(2)};
                        return true;
                      });
  if (!r) return fail(r.error().kind, std::string(errorPrefix) + r.error().message);
  return out;
}

// The category code of a row as the chart's join reads it: only a whole
// number can match a code.
std::optional<std::int64_t> codeOf(const db::Statement& st, int col) {
  const db::Value v = st.get(col);
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  return std::nullopt;
}

const Category& categoryOf(const std::map<std::int64_t, Category>& all, const std::optional<std::int64_t>& code) {
  static const Category none;
  if (!code) return none;
  auto it = all.find(*code);
  return it == all.end() ? none : it->second;
}

}  // namespace

Result<DreData> collectDre(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  // One pass over the entries, summed per category code and month here; the
  // months of dates in a form of their own are read by SQLite.
  static const std::string select = fmt::format(
      "SELECT f.datamovimento, f.codigoplanodecontas, {} AS entrada, {} AS saida{}", fluxo_sql::kIncome,
      fluxo_sql::kExpense, kFromFluxo);
  // The kept totals: one row per date, box, category and status, its sums.
  static const std::string keptSelect =
      "SELECT f.datamovimento, f.codigoplanodecontas, f.entradas / 100.0 AS entrada, f.saidas / 100.0 AS saida" +
      kFromKept;
  const bool kept = fromKept(conn, user, filtros);
  struct Sums {
    double entrada = 0, saida = 0;
  };
  std::map<std::pair<std::optional<std::int64_t>, std::string>, Sums> sums;
  std::vector<std::pair<db::Value, std::pair<std::optional<std::int64_t>, Sums>>> odd;
  {
    auto cursor = kept ? openReportQuery(conn, user, filtros, keptSelect, "", kDreError, fluxo_totais::kNotTransfer)
                       : openReportQuery(conn, user, filtros, select, "", kDreError, fluxo_sql::kNotTransfer);
    if (!cursor) return std::unexpected(cursor.error());
    auto read = forEachRow(*cursor, kDreError, [&](db::Statement& st) {
      const db::Value date = st.get(0);
      const Sums row{st.isNull(2) ? 0 : st.getDouble(2), st.isNull(3) ? 0 : st.getDouble(3)};
      const auto* text = std::get_if<std::string>(&date);
      if (text && isPlainMovementDate(*text)) {
        Sums& s = sums[{codeOf(st, 1), text->substr(0, 7)}];
        s.entrada += row.entrada;
        s.saida += row.saida;
      } else if (!std::holds_alternative<std::nullptr_t>(date)) {
        odd.push_back({date, {codeOf(st, 1), row}});
      }
      return true;
    });
    if (!read) return std::unexpected(read.error());
  }
  for (const auto& [date, entry] : odd) {
    auto month = conn.scalar("SELECT strftime('%Y-%m', ?)", {date});
    if (!month) return fail(month.error().kind, std::string(kDreError) + month.error().message);
    // Entries without a readable month are left out.
    if (!*month || !std::holds_alternative<std::string>(**month)) continue;
    Sums& s = sums[{entry.first, db::asText(**month)}];
    s.entrada += entry.second.entrada;
    s.saida += entry.second.saida;
  }
  auto categories = readCategories(conn, kDreError);
  if (!categories) return std::unexpected(categories.error());

  DreData data;
  std::set<std::string> months;
  for (const auto& [key, s] : sums) {
    const std::string& month = key.second;
    if (month.empty()) continue;
    months.insert(month);
    const Category& c = categoryOf(*categories, key.first);
    const std::string name = c.nome.empty() ? "Sem Plano" : c.nome;
    const std::string tipo = str::upperAscii(c.tipo);
    // The kind of the category decides the side; the other amount is not
    // part of the statement.
    if (tipo == "C" || tipo == "R") data.incomes[name][month] += s.entrada;
    else data.expenses[name][month] += s.saida;
  }
  data.months.assign(months.begin(), months.end());
  return data;
}

Result<CurvaABC> collectCurvaABC(db::Connection& conn, const SessionUser& user, const FiltrosFluxo& filtros) {
  // One pass over the expenses, summed per category code here.
  static const std::string select =
      fmt::format("SELECT f.codigoplanodecontas, {} AS saida{}", fluxo_sql::kExpense, kFromFluxo);
  // From the kept totals, rows whose expense sum is positive: the same
  // entries, as no amount they keep is negative.
  static const std::string keptSelect = "SELECT f.codigoplanodecontas, f.saidas / 100.0 AS saida" + kFromKept;
  std::map<std::optional<std::int64_t>, double> byCode;
  {
    static const std::string expenses = fmt::format("f.valorsaida > 0 AND {}", fluxo_sql::kNotTransfer);
    static const std::string keptExpenses = fmt::format("f.saidas > 0 AND {}", fluxo_totais::kNotTransfer);
    auto cursor = fromKept(conn, user, filtros)
                      ? openReportQuery(conn, user, filtros, keptSelect, "", kCurvaAbcError, keptExpenses)
                      : openReportQuery(conn, user, filtros, select, "", kCurvaAbcError, expenses);
    if (!cursor) return std::unexpected(cursor.error());
    auto read = forEachRow(*cursor, kCurvaAbcError, [&](db::Statement& st) {
      byCode[codeOf(st, 0)] += st.isNull(1) ? 0 : st.getDouble(1);
      return true;
    });
    if (!read) return std::unexpected(read.error());
  }
  auto categories = readCategories(conn, kCurvaAbcError);
  if (!categories) return std::unexpected(categories.error());

  // One line per category, the entries of codes that name none together
  // first, then by code: the order SQLite grouped them in, which the sort
  // keeps among equal totals.
  std::vector<ItemABC> lines;
  double unnamed = 0;
  bool anyUnnamed = false;
  for (const auto& [code, total] : byCode) {
    if (code && categories->count(*code)) continue;
    unnamed += total;
    anyUnnamed = true;
  }
  if (anyUnnamed) lines.push_back({"Sem Plano", unnamed});
  for (const auto& [code, total] : byCode)
    if (code && categories->count(*code)) lines.push_back({categories->at(*code).nome, total});
  std::stable_sort(lines.begin(), lines.end(), [](const ItemABC& a, const ItemABC& b) { return a.Valor > b.Valor; });

  CurvaABC curve;
  for (const auto& line : lines) {
    if (line.Valor > 0) {
      curve.items.push_back(line);
      curve.total += line.Valor;
    }
  }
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
