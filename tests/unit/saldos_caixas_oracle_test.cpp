// The balance panel against an oracle: a seeded random ledger around a fixed
// "today" whose per-box figures the test recomputes by plain iteration over
// every stored row, for both profiles, with and without a period end. The
// totals must also equal the ledger's own sums, and the overdue count the
// rows that the grid marks.
#include <gtest/gtest.h>

#include "support/kept_totals.h"

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "ledger/vencimento.h"
#include "repository/fluxo_repository.h"
#include "repository/saldos_caixas_repository.h"
#include "support/sql_values.h"
#include "support/temp_database.h"

namespace {

using db::Value;
using sql_values::isNull;
using sql_values::num;

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kMaria{2, "Maria Silva", "maria", "usuario", "pt"};
constexpr const char* kHoje = "2025-06-15";

struct Row {
  Value box, mov, entrada, saida, conf, excl, oco;
};

std::optional<std::string> text(const Value& v) {
  if (isNull(v)) return std::nullopt;
  return db::asText(v);
}

class SaldosOracle : public testing_support::RepositoryTest<SaldosCaixasRepository> {
 protected:
  void SetUp() override {
    RepositoryTest::SetUp();
    if (HasFatalFailure()) return;
    // 3 and 5 reserved to administrators; 2 with a NULL flag is open.
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0), "
         "(2, 'Banco Azul', NULL), (3, 'Cofre', 1), (4, 'Poupança', 0), (5, 'Reserva', 1), (6, 'Sem uso', 0)");
    std::mt19937 rng(20251215);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Dates from a month before today to a month after, today itself often,
    // with and without a time of day.
    auto date = [&]() -> Value {
      if (pick(25) == 0) return nullptr;
      int offset = pick(4) == 0 ? 0 : pick(61) - 30;
      int day = 15 + offset;
      int month = 6;
      if (day < 1) { day += 31; month = 5; }
      if (day > 30) { day -= 30; month = 7; }
      std::string d = fmt::format("2025-{:02d}-{:02d}", month, day);
      switch (pick(4)) {
        case 0: return d;
        case 1: return d + " 00:00:00";
        case 2: return d + " 23:59:59";
        default: return d + fmt::format(" {:02d}:{:02d}:00", pick(24), pick(60));
      }
    };
    auto money = [&]() -> Value {
      int r = pick(8);
      if (r == 0) return nullptr;
      if (r < 3) return 0.0;
      return static_cast<double>(pick(900000)) / 100.0;
    };
    const std::vector<Value> boxes = {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4},
                                      std::int64_t{5}, std::int64_t{9}, nullptr};
    // The column refuses NULL in a new file; every other reading is here,
    // an unknown marker (neither live nor deleted) included.
    const std::vector<Value> markers = {std::string("N"), std::string("N"), std::string("0"), std::int64_t{0},
                                        std::string("1"), std::int64_t{1},  std::string("S"), std::string("")};
    {
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE((*lease)->exec("BEGIN"));
    for (std::int64_t id = 1; id <= 2500; ++id) {
      Value conf = pick(7) == 0 ? Value(nullptr) : Value(std::int64_t{pick(2)});
      Value oco = pick(10) == 0 ? Value(std::string("")) : date();
      auto r = (*lease)->execute(
          "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, valorentrada, valorsaida, "
          "dataocorrencia, confirmacao, excluido) VALUES (?, ?, ?, 'x', ?, ?, ?, ?, ?)",
          {id, boxes[pick(static_cast<int>(boxes.size()))], date(), money(), money(), oco, conf,
           markers[pick(static_cast<int>(markers.size()))]});
      ASSERT_TRUE(r) << r.error().message;
    }
    ASSERT_TRUE((*lease)->exec("COMMIT"));
    ASSERT_TRUE((*lease)->query("SELECT codigocontas, descricao, COALESCE(administrador, 0) FROM contas", {},
                                [&](db::Statement& st) {
                                  boxes_[st.getInt(0)] = {st.getText(1), st.getInt(2) != 0};
                                  return true;
                                }));
    }
    reload();
  }

  // ---- the oracle ----
  static bool live(const Row& r) {
    auto t = text(r.excl);
    return !t || *t == "0" || *t == "N";
  }
  static bool upTo(const Value& mov, const std::string& day) {
    auto t = text(mov);
    return t && *t <= day + " 23:59:59";
  }
  static bool open(const Row& r) { return isNull(r.conf) || db::asInt(r.conf) == 0; }

  // The expected panel: the visible boxes by code, then "no box" when used.
  std::vector<SaldoCaixa> expected(const SessionUser& u, const std::string& fim) const {
    std::map<std::int64_t, SaldoCaixa> byBox;
    for (const auto& [code, b] : boxes_) {
      if (!u.isAdmin() && b.second) continue;
      byBox[code].CodigoContas = code;
      byBox[code].Descricao = b.first;
    }
    SaldoCaixa none;
    none.SemCaixa = true;
    bool noneUsed = false;
    for (const auto& r : rows_) {
      if (!live(r)) continue;
      const bool known = !isNull(r.box) && boxes_.count(db::asInt(r.box));
      if (!u.isAdmin() && !isNull(r.box) && (!known || boxes_.at(db::asInt(r.box)).second)) continue;
      SaldoCaixa* to = known ? &byBox[db::asInt(r.box)] : &none;
      if (!known) noneUsed = true;
      const double in = num(r.entrada), out = num(r.saida);
      if (upTo(r.mov, kHoje)) { to->EntradasHoje += in; to->SaidasHoje += out; }
      if (fim.empty() || upTo(r.mov, fim)) { to->EntradasPeriodo += in; to->SaidasPeriodo += out; }
      if (open(r)) {
        to->AbertoEntradas += in;
        to->AbertoSaidas += out;
        auto due = text(r.oco);
        if (due && !due->empty() && *due < kHoje) ++to->Vencidos;
      }
    }
    std::vector<SaldoCaixa> out;
    for (auto& [code, c] : byBox) out.push_back(c);
    if (noneUsed) out.push_back(none);
    return out;
  }

  static void expectSame(const SaldoCaixa& got, const SaldoCaixa& want, const std::string& where) {
    EXPECT_EQ(got.CodigoContas, want.CodigoContas) << where;
    EXPECT_EQ(got.SemCaixa, want.SemCaixa) << where;
    if (!want.SemCaixa) {
      EXPECT_EQ(got.Descricao, want.Descricao) << where;
    }
    EXPECT_NEAR(got.saldoHoje(), want.saldoHoje(), 1e-6) << where;
    EXPECT_NEAR(got.saldoPeriodo(), want.saldoPeriodo(), 1e-6) << where;
    EXPECT_NEAR(got.AbertoEntradas, want.AbertoEntradas, 1e-6) << where;
    EXPECT_NEAR(got.AbertoSaidas, want.AbertoSaidas, 1e-6) << where;
    EXPECT_EQ(got.Vencidos, want.Vencidos) << where;
  }

  void reload() {
    rows_.clear();
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE((*lease)->query(
        "SELECT codigocontas, datamovimento, valorentrada, valorsaida, confirmacao, excluido, dataocorrencia FROM fluxo",
        {}, [&](db::Statement& st) {
          rows_.push_back(Row{st.get(0), st.get(1), st.get(2), st.get(3), st.get(4), st.get(5), st.get(6)});
          return true;
        }));
  }

  std::vector<Row> rows_;
  std::map<std::int64_t, std::pair<std::string, bool>> boxes_;
};

TEST_F(SaldosOracle, EveryBoxMatchesPlainIteration) {
  // As seeded (some markers the kept totals cannot hold: the panel reads the
  // entries), then with every entry one they hold (it reads them).
  for (bool kept : {false, true}) {
  if (kept) {
    testing_support::makeEntriesRegular(*db_);
    if (HasFatalFailure()) return;
    reload();
  }
  ASSERT_EQ(testing_support::keptTotalsUsable(*db_), kept);
  for (const SessionUser* user : {&kAdmin, &kMaria}) {
    for (std::string fim : {"", "2025-06-30", "2025-06-01", kHoje}) {
      const std::string where = user->Usuario + " up to " + (fim.empty() ? "the end" : fim);
      auto got = repo_->GetSaldos({kHoje, fim}, *user);
      ASSERT_TRUE(got) << got.error().message;
      auto want = expected(*user, fim);
      ASSERT_EQ(got->Caixas.size(), want.size()) << where;
      SaldoCaixa total;
      for (std::size_t i = 0; i < want.size(); ++i) {
        expectSame(got->Caixas[i], want[i], where + " row " + std::to_string(i));
        total.EntradasHoje += want[i].EntradasHoje;
        total.SaidasHoje += want[i].SaidasHoje;
        total.EntradasPeriodo += want[i].EntradasPeriodo;
        total.SaidasPeriodo += want[i].SaidasPeriodo;
        total.AbertoEntradas += want[i].AbertoEntradas;
        total.AbertoSaidas += want[i].AbertoSaidas;
        total.Vencidos += want[i].Vencidos;
      }
      expectSame(got->Total, total, where + " total");
      // The fixture reaches every case: reserved boxes hidden from Maria,
      // entries without a known box, overdue and open entries.
      EXPECT_EQ(got->Caixas.size(), user->isAdmin() ? 7u : 5u) << where;
      EXPECT_GT(total.Vencidos, 0) << where;
      if (fim.empty()) {
        EXPECT_NE(total.saldoHoje(), total.saldoPeriodo()) << where << ": entries after today";
      }
    }
  }
}
}

// The total row is the ledger's own balance of every live entry up to the end
// of the period, under the same profile.
TEST_F(SaldosOracle, TotalEqualsTheLedgersSums) {
  FluxoRepository ledger(*db_);
  for (const SessionUser* user : {&kAdmin, &kMaria}) {
    for (std::string fim : {"", "2025-06-20"}) {
      FiltrosFluxo f;
      f.PeriodoMovFim = fim;
      auto page = ledger.GetFluxos(f, *user);
      ASSERT_TRUE(page) << page.error().message;
      auto got = repo_->GetSaldos({kHoje, fim}, *user);
      ASSERT_TRUE(got);
      EXPECT_NEAR(got->Total.EntradasPeriodo, page->TotaisPagina.Entradas, 1e-6) << user->Usuario << " " << fim;
      EXPECT_NEAR(got->Total.SaidasPeriodo, page->TotaisPagina.Saidas, 1e-6) << user->Usuario << " " << fim;
    }
  }
}

// The grid marks exactly the entries the count counts.
TEST_F(SaldosOracle, OverdueCountEqualsTheRowsTheGridMarks) {
  FluxoRepository ledger(*db_);
  for (const SessionUser* user : {&kAdmin, &kMaria}) {
    FiltrosFluxo f;
    f.MostrarExcluidos = true;  // deleted rows are listed too, and never marked
    std::int64_t marked = 0;
    auto ran = ledger.ForEachFluxo(f, *user, [&](const Fluxo& row) {
      if (isVencido(row, kHoje)) ++marked;
      return true;
    });
    ASSERT_TRUE(ran);
    auto got = repo_->GetSaldos({kHoje, ""}, *user);
    ASSERT_TRUE(got);
    EXPECT_EQ(marked, got->Total.Vencidos) << user->Usuario;
  }
}

TEST(FimDoPeriodo, FollowsTheLedgersPeriod) {
  struct Case {
    const char* query;
    FiltrosFluxo filtros;
    const char* fim;
  };
  auto with = [](auto set) { FiltrosFluxo f; set(f); return f; };
  for (const auto& c : std::vector<Case>{
           {"nothing", {}, ""},
           {"end date", with([](FiltrosFluxo& f) { f.PeriodoMovFim = "2025-03-31"; }), "2025-03-31"},
           {"start only", with([](FiltrosFluxo& f) { f.PeriodoMovIni = "2025-03-01"; }), ""},
           {"today", with([](FiltrosFluxo& f) { f.AtalhoHoje = true; }), "2025-02-14"},
           {"month", with([](FiltrosFluxo& f) { f.AtalhoMes = true; }), "2025-02-28"},
           {"week has no end", with([](FiltrosFluxo& f) { f.AtalhoSemana = true; }), ""},
       }) {
    EXPECT_EQ(fimDoPeriodo(c.filtros, "2025-02-14"), c.fim) << c.query;
  }
}

}  // namespace
