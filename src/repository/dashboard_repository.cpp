#include "repository/dashboard_repository.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "core/clock.h"
#include "repository/dashboard_queries.h"
#include "repository/fluxo_filter.h"
#include "repository/fluxo_totais.h"

namespace {

// What SQLite's "column > 0" answers for a stored amount: numbers compare
// by value, texts and blobs are greater than any number, NULL is not.
bool positive(const db::Statement& st, int col) {
  switch (st.type(col)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: return st.getInt(col) > 0;
    case SQLITE_FLOAT: return st.getDouble(col) > 0;
    default: return true;
  }
}

// An amount as SUM reads it: NULL adds nothing.
double amount(const db::Statement& st, int col) { return st.type(col) == SQLITE_NULL ? 0 : st.getDouble(col); }

struct Ranking {
  double total = 0;
  bool present = false;  // some entry of the category counted
};

// The ten largest, largest first, of the categories that exist; among equal
// totals the category with the higher code comes first, as SQLite's sorter
// gave them when the ranking was a statement of its own.
std::vector<TopPlano> topTen(const std::unordered_map<std::int64_t, Ranking>& byCode,
                             const std::map<std::int64_t, std::string>& names) {
  const std::map<std::int64_t, Ranking> ordered(byCode.begin(), byCode.end());
  std::vector<TopPlano> out;
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    auto name = names.find(it->first);
    if (it->second.present && name != names.end()) out.push_back({name->second, it->second.total});
  }
  std::stable_sort(out.begin(), out.end(), [](const TopPlano& a, const TopPlano& b) { return a.Total > b.Total; });
  if (out.size() > 10) out.resize(10);
  return out;
}

// Adds up the rows of dashboard_sql::rows into the totals, the daily
// evolution and the two rankings.
class Figures {
 public:
  void add(db::Statement& st) {
    const double entrada = amount(st, 1), saida = amount(st, 2);
    entradas_ += entrada;
    saidas_ += saida;
    // Read in place: a year holds hundreds of thousands of rows.
    const int dateType = st.type(0);
    const std::string_view text = dateType == SQLITE_TEXT ? st.textView(0) : std::string_view{};
    if (dateType == SQLITE_TEXT && isPlainMovementDate(text)) {
      addDay(text.substr(0, 10), entrada, saida);
    } else if (dateType != SQLITE_NULL) {
      odd_.push_back({st.get(0), entrada, saida});
    }
    // Only a whole number can name a category (the chart's codes are row ids).
    if (st.type(3) == SQLITE_INTEGER) {
      const std::int64_t code = st.getInt(3);
      if (positive(st, 2)) count(despesas_[code], saida);
      if (positive(st, 1)) count(receitas_[code], entrada);
    }
  }

  // The dates read by SQLite, the category names, and the figures into d.
  void into(db::Connection& conn, DashboardData& d) {
    for (const auto& o : odd_) {
      auto day = conn.scalar(dashboard_sql::dayOf(), {o.date});
      // A movement date that is no date at all has no place on a time axis:
      // it still counts in the totals.
      if (day && *day && std::holds_alternative<std::string>(**day)) addDay(db::asText(**day), o.entrada, o.saida);
    }
    std::map<std::int64_t, std::string> names;
    // Without the chart of accounts the rankings stay empty; the rest comes.
    const bool named = conn.query(dashboard_sql::categories(), {}, [&](db::Statement& st) {
                         names[st.getInt(0)] = st.getText(1);
                         return true;
                       }).has_value();
    d.TotalEntradas = entradas_;
    d.TotalSaidas = saidas_;
    d.Despesas = named ? topTen(despesas_, names) : std::vector<TopPlano>{};
    d.Receitas = named ? topTen(receitas_, names) : std::vector<TopPlano>{};
    d.Evolucao.clear();
    for (const auto& [data, day] : days_) d.Evolucao.push_back({data, day.Entradas, day.Saidas});
  }

 private:
  struct Odd {
    db::Value date;
    double entrada, saida;
  };
  static void count(Ranking& r, double value) {
    r.present = true;
    r.total += value;
  }
  void addDay(std::string_view day, double entrada, double saida) {
    // The rows come by movement date: most belong to the day of the one before.
    if (!last_ || lastDay_ != day) {
      lastDay_ = day;
      last_ = &days_[lastDay_];
    }
    last_->Entradas += entrada;
    last_->Saidas += saida;
  }

  double entradas_ = 0, saidas_ = 0;
  std::map<std::string, EvolucaoDiaria> days_;
  EvolucaoDiaria* last_ = nullptr;  // the entry of lastDay_ in days_
  std::string lastDay_;
  std::unordered_map<std::int64_t, Ranking> despesas_, receitas_;
  std::vector<Odd> odd_;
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
  // One read transaction, so that the totals and the lists describe the same
  // moment even while entries are being saved.
  const bool inTransaction = conn.exec("BEGIN").has_value();
  const bool kept = fluxo_totais::usable(conn);
  const auto c = dashboard_sql::condition(d.DataIni, d.DataFim, caixas, planos, user, kept);

  // One pass over the entries gives every figure; a failure leaves them at
  // zero.
  Figures figures;
  if (conn.query(kept ? dashboard_sql::keptRows(c) : dashboard_sql::rows(c), c.Args, [&](db::Statement& st) {
        figures.add(st);
        return true;
      }))
    figures.into(conn, d);
  d.Saldo = d.TotalEntradas - d.TotalSaidas;

  if (inTransaction) (void)conn.exec("COMMIT");
  return d;
}
