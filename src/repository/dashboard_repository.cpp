#include "repository/dashboard_repository.h"

#include <algorithm>
#include <map>

#include "core/clock.h"
#include "repository/dashboard_queries.h"

namespace {

// What SQLite's "column > 0" answers for a stored amount: numbers compare
// by value, texts and blobs are greater than any number, NULL is not.
bool positive(const db::Statement& st, int col) {
  const db::Value v = st.get(col);
  if (std::holds_alternative<std::nullptr_t>(v)) return false;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n > 0;
  if (const auto* d = std::get_if<double>(&v)) return *d > 0;
  return true;
}

// An amount as SUM reads it: NULL adds nothing.
double amount(const db::Statement& st, int col) { return st.isNull(col) ? 0 : st.getDouble(col); }

struct Ranking {
  std::string plano;
  double total = 0;
  bool present = false;  // some entry of the category counted
};

// The ten largest, largest first; among equal totals the category with the
// higher code comes first, as SQLite's sorter gives them.
std::vector<TopPlano> topTen(const std::map<std::int64_t, Ranking>& byCode) {
  std::vector<TopPlano> out;
  for (auto it = byCode.rbegin(); it != byCode.rend(); ++it)
    if (it->second.present) out.push_back({it->second.plano, it->second.total});
  std::stable_sort(out.begin(), out.end(), [](const TopPlano& a, const TopPlano& b) { return a.Total > b.Total; });
  if (out.size() > 10) out.resize(10);
  return out;
}

// Adds up the rows of dashboard_sql::rows (or rowsWithoutCategories) into the
// totals, the daily evolution and the two rankings, in one pass.
class Figures {
 public:
  explicit Figures(bool withCategories) : withCategories_(withCategories) {}

  bool add(db::Statement& st) {
    const double entrada = amount(st, 1), saida = amount(st, 2);
    entradas_ += entrada;
    saidas_ += saida;
    // A movement date that is no date at all has no place on a time axis:
    // it still counts in the totals.
    if (!st.isNull(0)) {
      auto& day = days_[st.getText(0)];
      day.Entradas += entrada;
      day.Saidas += saida;
    }
    if (withCategories_ && !st.isNull(3)) {
      const std::int64_t code = st.getInt(3);
      if (positive(st, 2)) count(despesas_, code, st, saida);
      if (positive(st, 1)) count(receitas_, code, st, entrada);
    }
    return true;
  }

  void into(DashboardData& d) const {
    d.TotalEntradas = entradas_;
    d.TotalSaidas = saidas_;
    d.Despesas = topTen(despesas_);
    d.Receitas = topTen(receitas_);
    d.Evolucao.clear();
    for (const auto& [data, day] : days_) d.Evolucao.push_back({data, day.Entradas, day.Saidas});
  }

 private:
  static void count(std::map<std::int64_t, Ranking>& ranking, std::int64_t code, const db::Statement& st,
                    double value) {
    Ranking& r = ranking[code];
    if (!r.present) r.plano = st.getText(4);
    r.present = true;
    r.total += value;
  }

  bool withCategories_;
  double entradas_ = 0, saidas_ = 0;
  std::map<std::string, EvolucaoDiaria> days_;
  std::map<std::int64_t, Ranking> despesas_, receitas_;
};

}  // namespace

DashboardData DashboardRepository::GetDashboardData(const std::string& dataIni, const std::string& dataFim,
                                                    const std::vector<std::string>& caixas,
                                                    const std::vector<std::string>& planos, const SessionUser& user) {
  DashboardData d;
  const DashboardPeriod period = effectivePeriod(dataIni, dataFim, clock_text::today());
  d.DataIni = period.DataIni;
  d.DataFim = period.DataFim;
  d.Caixas = caixas;
  d.Planos = planos;

  auto lease = db_.acquire();
  if (!lease) return d;
  db::Connection& conn = **lease;
  const auto c = dashboard_sql::condition(d.DataIni, d.DataFim, caixas, planos, user);

  // One read transaction, so that the totals and the lists describe the same
  // moment even while entries are being saved.
  const bool inTransaction = conn.exec("BEGIN").has_value();

  // One pass over the entries gives every figure. When the chart of accounts
  // cannot be read, the rankings stay empty and the rest still comes.
  Figures all(true);
  if (conn.query(dashboard_sql::rows(c), c.Args, [&](db::Statement& st) { return all.add(st); })) {
    all.into(d);
  } else {
    Figures some(false);
    if (conn.query(dashboard_sql::rowsWithoutCategories(c), c.Args,
                   [&](db::Statement& st) { return some.add(st); }))
      some.into(d);
  }
  d.Saldo = d.TotalEntradas - d.TotalSaidas;

  if (inTransaction) (void)conn.exec("COMMIT");
  return d;
}
