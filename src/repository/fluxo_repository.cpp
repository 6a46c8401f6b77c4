#include "repository/fluxo_repository.h"

#include <algorithm>

#include "repository/fluxo_queries.h"
#include "repository/fluxo_totais.h"
#include "repository/fluxo_rows.h"
#include "ledger/running_balance.h"

namespace {

using fluxo_rows::openingBalanceRow;
using fluxo_rows::readPageRow;
using fluxo_rows::readTableColumns;

std::int64_t pageCount(std::int64_t rows) {
  std::int64_t pages = (rows + fluxo_sql::kPageSize - 1) / fluxo_sql::kPageSize;
  return pages < 1 ? 1 : pages;
}

// The table of kept totals that answers the filter's sums now, if any.
std::optional<std::string_view> keptTable(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user,
                                          bool balanceMode) {
  auto table = fluxo_totais::tableFor(filtros, user, balanceMode);
  if (table && !fluxo_totais::usable(conn)) return std::nullopt;
  return table;
}

// Sums of the live entries before PeriodoMovIni, under balance-mode
// conditions. A failure leaves them at zero.
Totais getSaldoAnterior(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user) {
  Totais t;
  const WhereClause where = buildWhereClause(true, filtros, user);
  const auto kept = keptTable(conn, filtros, user, true);
  (void)conn.query(kept ? fluxo_sql::keptOpeningBalance(where, *kept) : fluxo_sql::openingBalance(where), where.Args, [&](db::Statement& st) {
    t.Entradas = st.getDouble(0);
    t.Saidas = st.getDouble(1);
    t.Saldo = t.Entradas - t.Saidas;
    return false;
  });
  return t;
}

// Net amount (income minus expense, deleted as zero) of the first `offset`
// rows of the listing in the given order; 0 when offset is not positive or
// the sum cannot be read.
double getSaldoAnteriorOffset(db::Connection& conn, std::int64_t offset, const std::string& orderBy,
                              const WhereClause& where) {
  if (offset <= 0) return 0;
  db::Params args = where.Args;
  args.emplace_back(offset);
  auto v = conn.scalar(fluxo_sql::balanceBefore(where, orderBy), args);
  if (!v || !*v) return 0;
  return db::asDouble(**v);
}

// The net amount of the rows of the filter before entry `codigoFluxo` in the
// default order, with the kept totals for earlier dates; nullopt when it
// cannot be read.
std::optional<double> keptBalanceBefore(db::Connection& conn, const WhereClause& where, std::string_view kept,
                                        std::int64_t codigoFluxo) {
  auto date = conn.scalar("SELECT datamovimento FROM fluxo WHERE codigofluxo = ?", {codigoFluxo});
  if (!date || !*date) return std::nullopt;
  db::Params args;
  auto add = [&](const db::Params& more) { args.insert(args.end(), more.begin(), more.end()); };
  std::string sql;
  if (std::holds_alternative<std::nullptr_t>(**date)) {
    sql = fluxo_sql::balanceBeforeUndated(where);
    add({codigoFluxo});
    add(where.Args);
  } else {
    sql = fluxo_sql::keptBalanceBefore(where, kept);
    add({**date});
    add(where.Args);
    add({**date, codigoFluxo});
    add(where.Args);
  }
  auto v = conn.scalar(sql, args);
  if (!v || !*v) return std::nullopt;
  return db::asDouble(**v);
}

// The ledger page over one connection; the caller's read transaction makes
// the totals, the balances and the rows one consistent picture.
Result<PaginaFluxos> readPage(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user) {
  PaginaFluxos out;
  Totais& t = out.TotaisPagina;
  const WhereClause where = buildWhereClause(false, filtros, user);
  const std::int64_t page = std::clamp<std::int64_t>(filtros.Pagina, 1, fluxo_sql::kHighestPage);

  // Totals of the whole filtered set. A failure leaves them at zero and the
  // listing still comes.
  const auto kept = keptTable(conn, filtros, user, false);
  (void)conn.query(kept ? fluxo_sql::keptTotals(where, *kept) : fluxo_sql::totals(where), where.Args,
                   [&](db::Statement& st) {
    t.TotalRegistros = st.getInt(0);
    t.Entradas = st.getDouble(1);
    t.Saidas = st.getDouble(2);
    t.Saldo = t.Entradas - t.Saidas;
    t.Pagina = page;
    t.TotalPaginas = pageCount(t.TotalRegistros);
    return false;
  });

  double base = 0;
  if (!filtros.PeriodoMovIni.empty()) {
    out.SaldoAnterior = getSaldoAnterior(conn, filtros, user);
    if (filtros.SaldoAnterior) base = out.SaldoAnterior.Saldo;
  }

  const std::string orderBy = parseSortCols(filtros.SortCols);
  const std::int64_t offset = (page - 1) * fluxo_sql::kPageSize;
  t.SaldoFinal = base + t.Entradas - t.Saidas;

  out.QuerySQL = fluxo_sql::page(where, orderBy);
  if (filtros.SaldoAnterior && !filtros.PeriodoMovIni.empty() && page == 1)
    out.Itens.push_back(openingBalanceRow(filtros, out.SaldoAnterior.Saldo));

  auto st = conn.prepare(fluxo_sql::pageLimit(out.QuerySQL, offset));
  if (!st) return wrap("erro ao consultar fluxo", st.error());
  if (auto b = st->bind(where.Args); !b) return wrap("erro ao consultar fluxo", b.error());
  out.Itens.reserve(out.Itens.size() + fluxo_sql::kPageSize);
  for (bool first = true;; first = false) {
    auto more = st->step();
    // The statement runs at the first step; a failure after it is one of reading rows.
    if (!more) return wrap(first ? "erro ao consultar fluxo" : "erro scan fluxo", more.error());
    if (!*more) break;
    readPageRow(*st, out.Itens.emplace_back());
  }

  // In the default order the rows before the page are those before its first
  // entry; the kept totals add up those of earlier dates.
  std::optional<double> before;
  if (offset > 0 && kept && orderBy == fluxo_sql::kDefaultOrder && !out.Itens.empty())
    before = keptBalanceBefore(conn, where, *kept, out.Itens.front().CodigoFluxo);
  t.SaldoInicial = base + (before ? *before : getSaldoAnteriorOffset(conn, offset, orderBy, where));
  return out;
}

// The row number of an entry in the default order, counted: nullopt when the
// filter leaves the entry out.
Result<std::optional<std::int64_t>> positionByCount(db::Connection& conn, const WhereClause& where,
                                                    std::optional<std::string_view> kept, std::int64_t codigoFluxo) {
  // The arguments of the statements, in the order of their "?".
  auto args = [&](std::initializer_list<std::vector<db::Value>> parts) {
    db::Params out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const db::Params& w = where.Args;
  std::optional<db::Value> date;
  auto found = conn.query(fluxo_sql::entryInFilter(where), args({{codigoFluxo}, w}), [&](db::Statement& st) {
    date = st.get(0);
    return false;
  });
  if (!found) return std::unexpected(found.error());
  if (!date) return std::nullopt;
  auto before = std::holds_alternative<std::nullptr_t>(*date)
                    ? conn.scalar(fluxo_sql::rowsBeforeUndated(where), args({{codigoFluxo}, w}))
                    : conn.scalar(kept ? fluxo_sql::keptRowsBefore(where, *kept) : fluxo_sql::rowsBefore(where),
                                  args({w, {*date}, w, {*date, codigoFluxo}, w}));
  if (!before) return std::unexpected(before.error());
  if (!*before) return std::nullopt;
  return db::asInt(**before) + 1;
}

}  // namespace

Result<PaginaFluxos> FluxoRepository::GetFluxos(const FiltrosFluxo& filtros, const SessionUser& user) {
  // readPage words its own failures; only a connection or transaction that
  // cannot be had is worded here.
  Result<PaginaFluxos> page;
  auto ran = db_.readTransaction([&](db::Connection& conn) -> Result<> {
    page = readPage(conn, filtros, user);
    return {};
  });
  if (!ran) return wrap("erro ao consultar fluxo", ran.error());
  return page;
}

Result<> FluxoRepository::ForEachFluxo(const FiltrosFluxo& filtros, const SessionUser& user,
                                       const std::function<bool(const Fluxo&)>& onRow) {
  auto ran = db_.readTransaction([&](db::Connection& conn) -> Result<> {
    const WhereClause where = buildWhereClause(false, filtros, user);
    RunningBalance balance(0);
    if (!filtros.PeriodoMovIni.empty() && filtros.SaldoAnterior) {
      Fluxo opening = openingBalanceRow(filtros, getSaldoAnterior(conn, filtros, user).Saldo);
      balance = RunningBalance(opening.ValorEntrada - opening.ValorSaida);
      balance.fill(opening);
      if (!onRow(opening)) return {};
    }
    Fluxo f;
    return conn.query(fluxo_sql::page(where, parseSortCols(filtros.SortCols)), where.Args, [&](db::Statement& st) {
      readPageRow(st, f);
      balance.fill(f);
      return onRow(f);
    });
  });
  if (!ran) return wrap("erro ao consultar fluxo", ran.error());
  return {};
}

Totais FluxoRepository::GetSaldoAnterior(const FiltrosFluxo& filtros, const SessionUser& user) {
  auto t = db_.withConnection(
      [&](db::Connection& conn) -> Result<Totais> { return getSaldoAnterior(conn, filtros, user); });
  return t.value_or(Totais{});
}

Result<std::optional<std::int64_t>> FluxoRepository::PositionInListing(const FiltrosFluxo& filtros,
                                                                      const SessionUser& user,
                                                                      std::int64_t codigoFluxo) {
  const WhereClause where = buildWhereClause(false, filtros, user);
  const std::string orderBy = parseSortCols(filtros.SortCols);
  if (orderBy == fluxo_sql::kDefaultOrder) {
    return db_.readTransaction(
        [&](db::Connection& conn) -> Result<std::optional<std::int64_t>> {
          return positionByCount(conn, where, keptTable(conn, filtros, user, false), codigoFluxo);
        });
  }
  db::Params args = where.Args;
  args.emplace_back(codigoFluxo);
  return db_.withConnection([&](db::Connection& conn) -> Result<std::optional<std::int64_t>> {
    auto v = conn.scalar(fluxo_sql::positionOf(where, orderBy), args);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::nullopt;
    return db::asInt(**v);
  });
}

Result<Fluxo> FluxoRepository::GetFluxoByID(std::int64_t codigoFluxo) {
  return db_.withConnection([&](db::Connection& conn) -> Result<Fluxo> {
    std::optional<Fluxo> found;
    auto r = conn.query(fluxo_sql::byId(), {codigoFluxo}, [&](db::Statement& st) {
      readTableColumns(st, found.emplace());
      return false;
    });
    if (!r) return std::unexpected(r.error());
    if (!found) return fail(ErrorKind::NotFound, "lançamento não encontrado");
    return *found;
  });
}
