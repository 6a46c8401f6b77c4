// The dashboard's one pass against the statements SQLite would run for each
// figure on its own: a ledger of equal totals across categories and of
// movement dates in every form SQLite reads (impossible days it carries into
// the next month, hour 24, Julian day numbers, texts it cannot read, none),
// for both profiles. Same figures, same order of ties, same days.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <string>
#include <vector>

#include "repository/dashboard_queries.h"
#include "repository/dashboard_repository.h"
#include "support/temp_database.h"

namespace {

using db::Value;

// Fills a ledger of 14 dates times 15 category codes, asks the repository for the dashboard, and
// compares the answer with plain reference queries on the same database. SetUp writes the 210
// entries; the test then builds one condition per user and period and hands it to the two query
// helpers. Each list is compared position by position, which makes the order of equal totals part
// of the check.
const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kMaria{2, "Maria Silva", "maria", "usuario", "pt"};

class DashboardOnePass : public testing_support::RepositoryTest<DashboardRepository> {
 protected:
  void SetUp() override {
    RepositoryTest::SetUp();
    // An ASSERT that fails inside the base SetUp returns only from that function, so without this
    // check the inserts would go on after a failed preparation.
    if (HasFatalFailure()) return;
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Cofre', 1)");
    // Fourteen categories, some without description; 99 does not exist.
    for (int i = 1; i <= 14; ++i)
      exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao) VALUES (?, ?)",
           {std::int64_t{i}, i % 4 == 0 ? Value(nullptr) : Value(fmt::format("Categoria {:02d}", i))});
    const std::vector<Value> dates = {std::string("2024-03-01 00:00:00"), std::string("2024-03-01 23:59:59"),
                                      std::string("2024-02-30 10:00:00"), std::string("2024-03-05"),
                                      std::string("2024-03-05 24:00:00"), std::string("2024-03-07T08:00:00"),
                                      std::string("2024-03-08 08:00"),    std::string("2024-03-09 07:30:00.5"),
                                      std::string("2024-3-9"),            std::int64_t{2460380},
                                      2460381.5,                          std::string("texto"),
                                      std::string("2024-03-02 sem hora"),
                                      nullptr};
    std::int64_t id = 0;
    for (std::size_t d = 0; d < dates.size(); ++d) {
      for (int plano = 1; plano <= 15; ++plano) {
        // Equal amounts in every category make ties everywhere.
        const Value code = plano == 15 ? Value(std::int64_t{99}) : Value(std::int64_t{plano});
        // Codes divisible by 3 spend nothing, 5 and 10 hold the text x, the others spend 10.
        // SQLite sorts text above numbers, so x passes the > 0 filter while SUM reads it as 0:
        // those two still take a place in the ranking, with total 0.
        const Value saida = plano % 3 == 0 ? Value(0.0) : plano % 5 == 0 ? Value(std::string("x")) : Value(10.0);
        // d % 2 puts even positions of the date list in box 1 and odd ones in the
        // administrator-only box 2, so the ordinary user is left with every other date.
        exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, codigoplanodecontas, valorentrada, "
             "valorsaida, excluido) VALUES (?, ?, ?, ?, ?, ?, 'N')",
             {++id, std::int64_t{1 + static_cast<int>(d % 2)}, dates[d], code, plano % 2 ? 5.0 : 0.0, saida});
      }
    }
  }

  // Grouping is by code, so categories without description stay separate rows that share the name
  // Outros. ORDER BY has no second key: tied totals come in whatever order SQLite yields, and the
  // repository has to give the same one. A column name cannot be a bound parameter, hence the
  // format call.
  std::vector<TopPlano> ranking(const dashboard_sql::Condition& c, const char* column) {
    std::vector<TopPlano> out;
    auto lease = db_->acquire();
    auto r = (*lease)->query(
        fmt::format("SELECT COALESCE(p.Descricao, 'Outros'), SUM(f.{0}) AS total FROM fluxo f JOIN planodecontas p ON "
                    "f.codigoplanodecontas = p.CodigoPlanoDeContas WHERE {1} AND f.{0} > 0 GROUP BY "
                    "p.CodigoPlanoDeContas ORDER BY total DESC LIMIT 10",
                    column, c.Sql),
        c.Args, [&](db::Statement& st) {
          out.push_back({st.getText(0), st.getDouble(1)});
          return true;
        });
    EXPECT_TRUE(r);
    return out;
  }

  std::vector<EvolucaoDiaria> evolution(const dashboard_sql::Condition& c) {
    std::vector<EvolucaoDiaria> out;
    auto lease = db_->acquire();
    auto r = (*lease)->query(
        "SELECT strftime('%Y-%m-%d', f.datamovimento) AS data, COALESCE(SUM(f.valorentrada), 0), "
        "COALESCE(SUM(f.valorsaida), 0) FROM fluxo f WHERE " + c.Sql + " GROUP BY data ORDER BY data ASC",
        c.Args, [&](db::Statement& st) {
          // Dates that strftime cannot read fall into one NULL group, which is no day and is left
          // out.
          if (!st.isNull(0)) out.push_back({st.getText(0), st.getDouble(1), st.getDouble(2)});
          return true;
        });
    EXPECT_TRUE(r);
    return out;
  }
};

TEST_F(DashboardOnePass, SameFiguresTiesAndDaysAsOneStatementPerFigure) {
  for (const SessionUser* u : {&kAdmin, &kMaria}) {
    for (const auto& [ini, fim] : {std::pair{"2024-01-01", "2024-12-31"}, std::pair{"2024-03-01", "2024-03-05"}}) {
      SCOPED_TRACE(fmt::format("{} {} {}", u->Usuario, ini, fim));
      const auto c = dashboard_sql::condition(ini, fim, {}, {}, *u);
      const DashboardData got = repo_->GetDashboardData(ini, fim, {}, {}, *u);
      for (const auto& [list, want] : {std::pair{&got.Despesas, ranking(c, "valorsaida")},
                                       std::pair{&got.Receitas, ranking(c, "valorentrada")}}) {
        ASSERT_EQ(list->size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
          EXPECT_EQ((*list)[k].Plano, want[k].Plano) << k;
          EXPECT_DOUBLE_EQ((*list)[k].Total, want[k].Total) << k;
        }
      }
      const auto days = evolution(c);
      ASSERT_EQ(got.Evolucao.size(), days.size());
      double entradas = 0;
      for (std::size_t k = 0; k < days.size(); ++k) {
        EXPECT_EQ(got.Evolucao[k].Data, days[k].Data) << k;
        EXPECT_DOUBLE_EQ(got.Evolucao[k].Entradas, days[k].Entradas) << k;
        EXPECT_DOUBLE_EQ(got.Evolucao[k].Saidas, days[k].Saidas) << k;
        entradas += days[k].Entradas;
      }
      // Some entries count in the totals without a day of their own.
      EXPECT_GT(got.TotalEntradas, entradas);
    }
  }
}

}  // namespace
