// GetDashboardData against hand-checked figures on a small ledger and against a
// plain-iteration oracle on a seeded random one: totals, the two rankings and
// the daily evolution, for an administrator and an ordinary user, under box
// and category selections with blank codes.
#include <gtest/gtest.h>

#include "support/kept_totals.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "core/clock.h"
#include "models/dashboard.h"
#include "repository/dashboard_queries.h"
#include "repository/dashboard_repository.h"
#include "support/temp_database.h"

namespace {

using db::Value;

// Runs GetDashboardData on two ledgers and checks every figure it returns. The small ledger has
// sums that can be worked out by hand and covers visibility, blank codes and failing statements.
// The large one holds 4000 pseudo-random entries; the fixture reads them back into memory, filters
// and adds them up in plain C++, and the test compares both results case by case, first with the
// entries as seeded and then with entries the kept totals can hold. The remaining tests check the
// default period and the JSON form without a database.
const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kMaria{2, "Maria Silva", "maria", "usuario", "pt"};

class DashboardDb : public testing_support::RepositoryTest<DashboardRepository> {
 protected:
  // Adds one entry. Box, category and amounts may be NULL, and the default marker N makes the
  // entry a live one.
  void entry(Value box, Value plano, const std::string& mov, Value entrada, Value saida, Value excluido = "N") {
    exec("INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, valorentrada, valorsaida, excluido) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {box, plano, mov, entrada, saida, excluido});
  }
};

// ---- hand-checked figures ----

class DashboardFigures : public DashboardDb {
 protected:
  void SetUp() override {
    DashboardDb::SetUp();
    if (HasFatalFailure()) return;
    // Boxes 1 and 2 are open to ordinary users, since a NULL flag counts like 0; only box 3 is
    // restricted.
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Banco', NULL), "
         "(3, 'Cofre', 1)");
    // Eleven expense categories 1..11 spending 10, 20, ..., 110 on 2024-03-01,
    // all in box 1; category 12 has no description.
    for (int i = 1; i <= 12; ++i) {
      exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (?, ?, ?)",
           {std::int64_t{i}, i == 12 ? Value(nullptr) : Value(fmt::format("Despesa {:02d}", i)), std::string("M")});
    }
    // The eleven amounts add up to 660, all of it in box 1 on a single day.
    for (int i = 1; i <= 11; ++i) entry(std::int64_t{1}, std::int64_t{i}, "2024-03-01 09:00:00", 0.0, 10.0 * i);
    entry(std::int64_t{2}, std::int64_t{12}, "2024-03-05 00:00:00", 500.0, 0.0);  // income, no description
    entry(std::int64_t{2}, std::int64_t{99}, "2024-03-05 18:30:00", 0.0, 1000.0);  // category that does not exist
    entry(std::int64_t{3}, std::int64_t{1}, "2024-03-05 10:00:00", 7000.0, 3.0);   // administrator-only box
    // The deleted entries lie inside the period and carry large amounts, so counting one by
    // mistake would upset the totals, the rankings and the day.
    entry(std::int64_t{1}, std::int64_t{1}, "2024-03-05 11:00:00", 9999.0, 9999.0, "1");  // deleted
    entry(std::int64_t{1}, std::int64_t{1}, "2024-03-05 11:00:00", 8888.0, 0.0, "S");     // deleted
    // These two lie one second outside either end of March, which tests both bounds of the period.
    entry(std::int64_t{1}, std::int64_t{2}, "2024-02-29 23:59:59", 77.0, 77.0);            // before the period
    entry(std::int64_t{1}, std::int64_t{2}, "2024-04-01 00:00:00", 77.0, 77.0);            // after it
  }

  // The period is fixed to March 2024, so the tests vary only the user and the selections.
  DashboardData get(const SessionUser& u, std::vector<std::string> caixas = {}, std::vector<std::string> planos = {}) {
    return repo_->GetDashboardData("2024-03-01", "2024-03-31", caixas, planos, u);
  }
};

TEST_F(DashboardFigures, AdministratorSeesEveryLiveEntryOfThePeriod) {
  const DashboardData d = get(kAdmin);
  // 500 in box 2 plus 7000 in the restricted box 3.
  EXPECT_DOUBLE_EQ(d.TotalEntradas, 7500);
  // 660 of the eleven categories, 1000 of the missing one, 3 in the restricted box.
  EXPECT_DOUBLE_EQ(d.TotalSaidas, 1663);
  EXPECT_DOUBLE_EQ(d.Saldo, 7500 - 1663);

  // Ten of eleven, largest first; the missing category has no share; category 1
  // (10 + 3) is the one left out.
  ASSERT_EQ(d.Despesas.size(), 10u);
  // Position k holds category 11 - k: k = 0 is Despesa 11 with 110, k = 9 is Despesa 02 with 20.
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(d.Despesas[k].Plano, fmt::format("Despesa {:02d}", 11 - k)) << k;
    EXPECT_DOUBLE_EQ(d.Despesas[k].Total, 10.0 * (11 - k)) << k;
  }

  ASSERT_EQ(d.Receitas.size(), 2u);
  EXPECT_EQ(d.Receitas[0].Plano, "Despesa 01");
  EXPECT_DOUBLE_EQ(d.Receitas[0].Total, 7000);
  // Category 12 exists but has a NULL description, so it is listed as Outros; a code with no
  // category row, such as 99, is not listed at all.
  EXPECT_EQ(d.Receitas[1].Plano, "Outros");
  EXPECT_DOUBLE_EQ(d.Receitas[1].Total, 500);

  ASSERT_EQ(d.Evolucao.size(), 2u);
  EXPECT_EQ(d.Evolucao[0].Data, "2024-03-01");
  EXPECT_DOUBLE_EQ(d.Evolucao[0].Entradas, 0);
  EXPECT_DOUBLE_EQ(d.Evolucao[0].Saidas, 660);
  EXPECT_EQ(d.Evolucao[1].Data, "2024-03-05");
  EXPECT_DOUBLE_EQ(d.Evolucao[1].Entradas, 7500);
  // 1000 in the missing category plus 3 in box 3: the days count entries that the rankings leave
  // out.
  EXPECT_DOUBLE_EQ(d.Evolucao[1].Saidas, 1003);

  EXPECT_EQ(d.DataIni, "2024-03-01");
  EXPECT_EQ(d.DataFim, "2024-03-31");
}

TEST_F(DashboardFigures, OrdinaryUserNeverSeesAdministratorOnlyBoxes) {
  // Neither with no box selected, nor with a blank code, nor by naming the box.
  struct Case {
    std::vector<std::string> caixas;
    double entradas;
  } cases[] = {{{}, 500}, {{" "}, 500}, {{"3"}, 0}, {{"1", "3"}, 0}, {{"2", "3"}, 500}};
  // Naming box 3 adds nothing but does not cancel the other codes: {"1", "3"} gives 0 because box
  // 1 has no income, {"2", "3"} gives the 500 of box 2.
  for (const auto& c : cases) {
    const DashboardData d = get(kMaria, c.caixas);
    EXPECT_DOUBLE_EQ(d.TotalEntradas, c.entradas) << c.caixas.size();
    for (const auto& t : d.Receitas) EXPECT_NE(t.Total, 7000) << "restricted income leaked";
    for (const auto& e : d.Evolucao) EXPECT_LT(e.Entradas, 7000);
  }
  const DashboardData all = get(kMaria);
  // 660 plus 1000; the 3 spent in box 3 is missing from the administrator's 1663.
  EXPECT_DOUBLE_EQ(all.TotalSaidas, 1660);
  ASSERT_FALSE(all.Despesas.empty());
  EXPECT_DOUBLE_EQ(all.Despesas.back().Total, 20);  // category 1 without the restricted 3
}

TEST_F(DashboardFigures, BlankCodesSelectNothingAndCodesAreTrimmed) {
  const DashboardData all = get(kAdmin);
  // A list with nothing but blanks must act like no list. Taken literally, it would look for an
  // empty code and find no entries.
  const DashboardData blank = get(kAdmin, {"", "  "}, {" "});
  EXPECT_DOUBLE_EQ(blank.TotalEntradas, all.TotalEntradas);
  EXPECT_DOUBLE_EQ(blank.TotalSaidas, all.TotalSaidas);
  EXPECT_EQ(blank.Caixas, (std::vector<std::string>{"", "  "})) << "the codes are carried as received";

  // The blank is dropped and " 2 " is trimmed to 2, so this selects box 2 alone.
  const DashboardData box2 = get(kAdmin, {"", " 2 "});
  EXPECT_DOUBLE_EQ(box2.TotalEntradas, 500);
  EXPECT_DOUBLE_EQ(box2.TotalSaidas, 1000);
  EXPECT_TRUE(box2.Despesas.empty()) << "box 2 spends only in a missing category";

  const DashboardData planos = get(kAdmin, {}, {"11", "10"});
  // Categories 11 and 10 spend 110 and 100. The ranking follows the totals, not the order in which
  // the codes were given.
  EXPECT_DOUBLE_EQ(planos.TotalSaidas, 210);
  ASSERT_EQ(planos.Despesas.size(), 2u);
  EXPECT_EQ(planos.Despesas[0].Plano, "Despesa 11");
}

TEST_F(DashboardFigures, ConditionBindsOnePlaceholderPerNonBlankCode) {
  // Three box codes of which one is blank give two placeholders, and the blank category list gives
  // no clause. The arguments have to follow the order of the placeholders, first the two period
  // bounds and then the codes, or values would be bound to the wrong place.
  const auto c = dashboard_sql::condition("2024-03-01", "2024-03-31", {"2", "", "5"}, {" "}, kMaria);
  EXPECT_NE(c.Sql.find(" AND f.codigocontas IN (?,?)"), std::string::npos) << c.Sql;
  EXPECT_EQ(c.Sql.find("codigoplanodecontas IN"), std::string::npos) << c.Sql;
  EXPECT_NE(c.Sql.find("administrador"), std::string::npos) << c.Sql;
  EXPECT_EQ(c.Args, (db::Params{std::string("2024-03-01 00:00:00"), std::string("2024-03-31 23:59:59"),
                                std::string("2"), std::string("5")}));
  // For an administrator the box restriction is absent from the SQL. Only the text is examined
  // here, so the dates can be anything.
  EXPECT_EQ(dashboard_sql::condition("a", "b", {}, {}, kAdmin).Sql.find("administrador"), std::string::npos);
}

TEST_F(DashboardFigures, AFailingStatementLeavesOnlyItsOwnFiguresEmpty) {
  // Without the chart of accounts the rankings fail; the totals and the
  // evolution do not need it.
  exec("ALTER TABLE planodecontas RENAME TO planodecontas_fora");
  // The rankings need the category names and come back empty, while income still adds up to 7500
  // and both days are there.
  const DashboardData d = get(kAdmin);
  EXPECT_DOUBLE_EQ(d.TotalEntradas, 7500);
  EXPECT_TRUE(d.Despesas.empty());
  EXPECT_TRUE(d.Receitas.empty());
  EXPECT_EQ(d.Evolucao.size(), 2u);

  // The figures come from the kept totals when they can, else from the entries.
  exec("ALTER TABLE fluxo RENAME TO fluxo_fora");
  exec("ALTER TABLE fluxo_totais_plano RENAME TO fluxo_totais_plano_fora");
  // With both sources renamed no figure can be computed. The call still returns a result with
  // zeros and empty lists, and it keeps the period and the selected boxes.
  const DashboardData none = get(kAdmin, {"1"});
  EXPECT_EQ(none.TotalEntradas, 0);
  EXPECT_EQ(none.TotalSaidas, 0);
  EXPECT_EQ(none.Saldo, 0);
  EXPECT_TRUE(none.Evolucao.empty());
  EXPECT_EQ(none.DataIni, "2024-03-01");
  EXPECT_EQ(none.Caixas, std::vector<std::string>{"1"});
}

TEST_F(DashboardDb, EmptyDatesMeanTheCurrentMonthOfTheLocalClock) {
  const std::string today = clock_text::today();
  const DashboardPeriod month = effectivePeriod("", "", today);
  entry(nullptr, nullptr, today + " 12:00:00", 10.0, 0.0);
  // This entry and the next sit on the first and the last second of the month, so both ends of the
  // default period have to be inclusive.
  entry(nullptr, nullptr, month.DataIni + " 00:00:00", 1.0, 0.0);
  entry(nullptr, nullptr, month.DataFim + " 23:59:59", 100.0, 0.0);
  entry(nullptr, nullptr, "2001-01-01 00:00:00", 1000.0, 0.0);
  const DashboardData d = repo_->GetDashboardData("", "", {}, {}, kAdmin);
  EXPECT_EQ(d.DataIni, month.DataIni);
  EXPECT_EQ(d.DataFim, month.DataFim);
  EXPECT_DOUBLE_EQ(d.TotalEntradas, today == month.DataIni || today == month.DataFim ? 111 + 10 : 111);
  EXPECT_TRUE(d.Receitas.empty()) << "no category at all";
}

// Each bound is filled in on its own: an empty start becomes the first day of today's month, an
// empty end its last day, 29 February in 2024 and 28 in 2023. A bound that is given passes through
// unchanged, even "x", which is no date, and the end may lie in another year than today.
TEST(DashboardPeriod, EmptyBoundsTakeTheMonthOfToday) {
  struct Case {
    const char *ini, *fim, *today, *wantIni, *wantFim;
  } cases[] = {
      {"", "", "2024-02-10", "2024-02-01", "2024-02-29"},
      {"", "", "2023-02-28", "2023-02-01", "2023-02-28"},
      {"", "", "2024-12-31", "2024-12-01", "2024-12-31"},
      {"", "", "2024-04-01", "2024-04-01", "2024-04-30"},
      {"2020-05-05", "", "2024-04-01", "2020-05-05", "2024-04-30"},
      {"", "2030-01-01", "2024-04-01", "2024-04-01", "2030-01-01"},
      {"x", "y", "2024-04-01", "x", "y"},
  };
  for (const auto& c : cases) {
    const DashboardPeriod p = effectivePeriod(c.ini, c.fim, c.today);
    EXPECT_EQ(p.DataIni, c.wantIni) << c.today;
    EXPECT_EQ(p.DataFim, c.wantFim) << c.today;
  }
}

TEST(DashboardJson, ListsAreArraysEvenWhenEmpty) {
  // A JSON value that was never assigned is null, so each list has to be written out even when it
  // holds nothing.
  const nlohmann::json j = DashboardData{};
  for (const char* key : {"despesas", "receitas", "evolucao", "caixas", "planos"}) {
    ASSERT_TRUE(j.contains(key)) << key;
    EXPECT_TRUE(j[key].is_array()) << key << ": " << j[key].dump();
  }
  const nlohmann::ordered_json top = std::vector<TopPlano>{};
  EXPECT_EQ(top.dump(), "[]");
  DashboardData d;
  d.Evolucao.push_back({"2024-03-01", 1.5, 2});
  d.Despesas.push_back({"Aluguel", 3});
  // The fields are doubles, so the whole numbers 2 and 3 are written as 2.0 and 3.0. The
  // comparison is on the dumped text, so the order of the keys counts too.
  const nlohmann::ordered_json k = d;
  EXPECT_EQ(k["evolucao"].dump(), R"([{"data":"2024-03-01","entradas":1.5,"saidas":2.0}])");
  EXPECT_EQ(k["despesas"].dump(), R"([{"plano":"Aluguel","total":3.0}])");
}

// ---- the oracle ----

struct Row {
  // One stored entry. The columns stay database values so that NULL remains distinct from 0 and a
  // marker keeps the type it was stored with.
  Value box, plano, mov, entrada, saida, excl;
};

// Recomputes the dashboard without SQL. The results are only valid while rows_ mirrors the table,
// so reload has to follow every change to the entries.
class DashboardOracle : public DashboardDb {
 protected:
  void SetUp() override {
    DashboardDb::SetUp();
    if (HasFatalFailure()) return;
    seed();
  }

  void seed() {
    // Boxes 3 and 5 are administrator-only; box 2's flag is NULL (ordinary).
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Geral', 0), "
         "(2, 'Banco', NULL), (3, 'Cofre', 1), (4, 'Itau', 0), (5, 'Reserva', 1)");
    // Seventeen categories; every fifth has no description.
    for (int i = 1; i <= 17; ++i) {
      exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao) VALUES (?, ?)",
           {std::int64_t{i}, i % 5 == 0 ? Value(nullptr) : Value(fmt::format("Categoria {}", i))});
      // Keeps the name each category should be shown under. A code missing from this map counts as
      // a missing category in ranking.
      planos_[i] = i % 5 == 0 ? "Outros" : fmt::format("Categoria {}", i);
    }
    boxes_ = {{1, false}, {2, false}, {3, true}, {4, false}, {5, true}};

    // The fixed seed gives the same number sequence on each run, so a mismatch can be reproduced.
    std::mt19937 rng(20240315);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // One amount in ten is NULL, three in ten are zero, and the rest run from 0.00 to 4999.99.
    // NULL adds nothing to the totals and must not bring a category into the rankings.
    auto money = [&]() -> Value {
      int r = pick(10);
      if (r == 0) return nullptr;
      if (r < 4) return 0.0;
      return static_cast<double>(pick(500000)) / 100.0;
    };
    // Boxes 0 and 9 do not exist in contas. Together with NULL they cover entries whose box cannot
    // be looked up.
    const std::vector<Value> boxCodes = {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4},
                                         std::int64_t{5}, std::int64_t{0}, std::int64_t{9}, nullptr};
    // Zero and one appear both as text and as number, because the column may hold either form.
    // Repeating N keeps enough entries live to fill the figures.
    const std::vector<Value> markers = {std::string("N"), std::string("N"), std::string("N"), std::string("0"),
                                        std::int64_t{0},  nullptr,          std::string(""),  std::string("1"),
                                        std::int64_t{1},  std::string("S"), std::string("X")};
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    // One transaction covers all the inserts; otherwise SQLite would commit each of the 4000 on
    // its own. It belongs to this connection, so the same lease is used up to the COMMIT.
    ASSERT_TRUE((*lease)->exec("BEGIN"));
    for (int id = 1; id <= 4000; ++id) {
      // About one entry in fifteen has no category, about one in fifteen of the others points to
      // the missing code 99, and the rest use 1 to 17.
      Value plano = pick(15) == 0   ? Value(nullptr)
                    : pick(15) == 0 ? Value(std::int64_t{99})
                                    : Value(std::int64_t{1 + pick(17)});
      // Days stop at 28 so that each date exists in all four months. The zero padding makes text
      // order equal time order, which counts relies on.
      std::string mov = fmt::format("2024-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", 1 + pick(4), 1 + pick(28), pick(24),
                                    pick(60), pick(60));
      Row r{boxCodes[pick(static_cast<int>(boxCodes.size()))], plano, mov, money(), money(),
            markers[pick(static_cast<int>(markers.size()))]};
      // NOT NULL column: a NULL marker is stored through the default.
      auto done = isNull(r.excl)
                      ? (*lease)->execute("INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, "
                                          "valorentrada, valorsaida) VALUES (?, ?, ?, ?, ?)",
                                          {r.box, r.plano, r.mov, r.entrada, r.saida})
                      : (*lease)->execute("INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, "
                                          "valorentrada, valorsaida, excluido) VALUES (?, ?, ?, ?, ?, ?)",
                                          {r.box, r.plano, r.mov, r.entrada, r.saida, r.excl});
      ASSERT_TRUE(done) << done.error().message;
    }
    ASSERT_TRUE((*lease)->exec("COMMIT"));
    reload(**lease);
  }

  // Reads back exactly what the table holds, so the oracle sees stored values.
  void reload(db::Connection& conn) {
    // Clearing first allows a second call after the entries have been rewritten. The final size
    // check catches a read that stopped early.
    rows_.clear();
    ASSERT_TRUE(conn.query(
        "SELECT codigocontas, codigoplanodecontas, datamovimento, valorentrada, valorsaida, excluido FROM fluxo", {},
        [&](db::Statement& st) {
          rows_.push_back(Row{st.get(0), st.get(1), st.get(2), st.get(3), st.get(4), st.get(5)});
          return true;
        }));
    ASSERT_EQ(rows_.size(), 4000u);
  }

  static bool isNull(const Value& v) { return std::holds_alternative<std::nullptr_t>(v); }
  static double num(const Value& v) { return isNull(v) ? 0 : db::asDouble(v); }

  // Only N and 0 are live, whether 0 is stored as text or as a number. An empty marker or X counts
  // as deleted.
  static bool live(const Row& r) {
    if (isNull(r.excl)) return true;
    const std::string t = db::asText(r.excl);
    return t == "0" || t == "N";
  }

  // Codes are trimmed of spaces and tabs, and blanks are dropped. If none remain, every entry
  // matches, including one with a NULL code; otherwise NULL never matches. For example {"1", " ",
  // " 3 "} accepts 1 and 3 only.
  static bool selected(const Value& code, const std::vector<std::string>& list) {
    std::vector<std::string> codes;
    for (const auto& s : list) {
      auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
      if (b != std::string::npos) codes.push_back(s.substr(b, e - b + 1));
    }
    if (codes.empty()) return true;
    if (isNull(code)) return false;
    return std::find(codes.begin(), codes.end(), std::to_string(db::asInt(code))) != codes.end();
  }

  // Decides whether an entry belongs to the figures: live, dated within the period with both ends
  // included, in the selections, and visible to the user.
  bool counts(const Row& r, const std::string& ini, const std::string& fim, const std::vector<std::string>& caixas,
              const std::vector<std::string>& planos, const SessionUser& u) const {
    if (!live(r) || isNull(r.mov)) return false;
    const std::string mov = db::asText(r.mov);
    if (mov < ini + " 00:00:00" || mov > fim + " 23:59:59") return false;
    if (!selected(r.box, caixas) || !selected(r.plano, planos)) return false;
    // An ordinary user sees entries without a box, but not those in a restricted box or in one
    // missing from contas, such as 0 or 9. An administrator sees them all.
    if (!u.isAdmin() && !isNull(r.box)) {
      auto it = boxes_.find(db::asInt(r.box));
      if (it == boxes_.end() || it->second) return false;
    }
    return true;
  }

  // Sums by code rather than by name, so categories 5, 10 and 15 stay three separate rows called
  // Outros. Entries without a known category or with an amount that is NULL or not positive are
  // skipped, as in the totals they add nothing to a ranking.
  std::vector<TopPlano> ranking(const std::vector<const Row*>& rows, bool expense) const {
    std::map<std::int64_t, double> sums;
    for (const Row* r : rows) {
      const Value& v = expense ? r->saida : r->entrada;
      if (isNull(r->plano) || !planos_.count(db::asInt(r->plano)) || isNull(v) || db::asDouble(v) <= 0) continue;
      sums[db::asInt(r->plano)] += db::asDouble(v);
    }
    std::vector<TopPlano> out;
    for (const auto& [code, total] : sums) out.push_back({planos_.at(code), total});
    std::stable_sort(out.begin(), out.end(), [](const TopPlano& a, const TopPlano& b) { return a.Total > b.Total; });
    if (out.size() > 10) {
      // A tie across the cut would make the expected ten ambiguous.
      EXPECT_NE(out[9].Total, out[10].Total) << "seed gives a tie at the cut";
      out.resize(10);
    }
    return out;
  }

  // Adds up the accepted entries in one loop. The map is keyed by the first ten characters of the
  // date, so the days come out in ascending order and a day without entries is absent.
  DashboardData expected(const std::string& ini, const std::string& fim, const std::vector<std::string>& caixas,
                         const std::vector<std::string>& planos, const SessionUser& u) const {
    DashboardData d;
    // Holds pointers into rows_, which stays unchanged while this function runs.
    std::vector<const Row*> in;
    std::map<std::string, EvolucaoDiaria> days;
    for (const auto& r : rows_) {
      if (!counts(r, ini, fim, caixas, planos, u)) continue;
      in.push_back(&r);
      d.TotalEntradas += num(r.entrada);
      d.TotalSaidas += num(r.saida);
      const std::string day = db::asText(r.mov).substr(0, 10);
      auto& e = days[day];
      e.Data = day;
      e.Entradas += num(r.entrada);
      e.Saidas += num(r.saida);
    }
    d.Saldo = d.TotalEntradas - d.TotalSaidas;
    d.Despesas = ranking(in, true);
    d.Receitas = ranking(in, false);
    for (const auto& [day, e] : days) d.Evolucao.push_back(e);
    return d;
  }

  std::map<std::int64_t, bool> boxes_;  // code -> administrator-only
  std::map<std::int64_t, std::string> planos_;
  std::vector<Row> rows_;
};

// The ASSERT on the sizes leaves only this function, so the caller goes on with its other checks.
void expectSameTop(const std::vector<TopPlano>& got, const std::vector<TopPlano>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k) {
    // Doubles added in a different order can differ in the last digits, hence a tolerance instead
    // of equality.
    EXPECT_NEAR(got[k].Total, want[k].Total, 1e-6) << what << " #" << k;
    // Equal totals may come in either order.
    if (k + 1 < want.size() && want[k].Total == want[k + 1].Total) continue;
    // Both neighbours have to be looked at: for totals 9, 5, 5 the second row ties with the next
    // one and the third with the previous one.
    if (k > 0 && want[k].Total == want[k - 1].Total) continue;
    EXPECT_EQ(got[k].Plano, want[k].Plano) << what << " #" << k;
  }
}

TEST_F(DashboardOracle, FiguresMatchPlainIteration) {
  struct Case {
    const char* what;
    std::string ini, fim;
    std::vector<std::string> caixas, planos;
  } cases[] = {
      {"whole ledger", "2024-01-01", "2024-12-31", {}, {}},
      {"one month", "2024-02-01", "2024-02-29", {}, {}},
      {"one day", "2024-03-15", "2024-03-15", {}, {}},
      {"boxes with blanks", "2024-01-01", "2024-04-30", {"1", " ", " 3 ", "9"}, {}},
      {"restricted boxes only", "2024-01-01", "2024-04-30", {"3", "5"}, {}},
      {"all blank", "2024-01-01", "2024-04-30", {"", "  "}, {""}},
      {"categories", "2024-01-10", "2024-03-20", {}, {"2", "5", "10", "99"}},
      {"both", "2024-01-01", "2024-04-30", {"2", "4"}, {"1", "3", "5", "7", "9", "11", "13", "15"}},
      {"empty period", "2025-01-01", "2025-01-31", {}, {}},
  };
  // As seeded (markers the kept totals cannot hold: the entries are read),
  // then with every entry one they hold (the totals are read).
  for (bool kept : {false, true}) {
  if (kept) {
    // This changes the stored entries, so they are read back afterwards; the oracle would
    // otherwise judge by the old rows.
    testing_support::makeEntriesRegular(*db_);
    if (HasFatalFailure()) return;
    auto lease = db_->acquire();
    reload(**lease);
  }
  // Makes sure each round takes the source it is meant to test. Without it both rounds could read
  // the entries and still agree.
  ASSERT_EQ(testing_support::keptTotalsUsable(*db_), kept);
  for (const auto& c : cases) {
    for (const SessionUser* u : {&kAdmin, &kMaria}) {
      const std::string what = std::string(c.what) + (u->isAdmin() ? " / admin" : " / user") + (kept ? " / kept" : "");
      const DashboardData got = repo_->GetDashboardData(c.ini, c.fim, c.caixas, c.planos, *u);
      const DashboardData want = expected(c.ini, c.fim, c.caixas, c.planos, *u);
      EXPECT_NEAR(got.TotalEntradas, want.TotalEntradas, 1e-6) << what;
      EXPECT_NEAR(got.TotalSaidas, want.TotalSaidas, 1e-6) << what;
      EXPECT_NEAR(got.Saldo, want.Saldo, 1e-6) << what;
      expectSameTop(got.Despesas, want.Despesas, what + " despesas");
      expectSameTop(got.Receitas, want.Receitas, what + " receitas");
      ASSERT_EQ(got.Evolucao.size(), want.Evolucao.size()) << what;
      for (std::size_t k = 0; k < want.Evolucao.size(); ++k) {
        EXPECT_EQ(got.Evolucao[k].Data, want.Evolucao[k].Data) << what;
        EXPECT_NEAR(got.Evolucao[k].Entradas, want.Evolucao[k].Entradas, 1e-6) << what;
        EXPECT_NEAR(got.Evolucao[k].Saidas, want.Evolucao[k].Saidas, 1e-6) << what;
      }
      // The selections come back exactly as received, blanks and spaces included, although the
      // filter trims them.
      EXPECT_EQ(got.Caixas, c.caixas) << what;
      EXPECT_EQ(got.Planos, c.planos) << what;
    }
  }
  }
  // The whole ledger ranks more than ten categories, leaves entries of the
  // missing category out and names the ones without description "Outros".
  const DashboardData all = repo_->GetDashboardData("2024-01-01", "2024-12-31", {}, {}, kAdmin);
  EXPECT_EQ(all.Despesas.size(), 10u);
  // Four months of 28 days: each of the 112 possible days must have at least one entry that
  // counts.
  EXPECT_EQ(all.Evolucao.size(), 4u * 28u);
  bool outros = false;
  for (const auto& t : all.Receitas) outros = outros || t.Plano == "Outros";
  EXPECT_TRUE(outros);
}

}  // namespace
