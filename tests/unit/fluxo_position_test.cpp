// Where an entry stands in the listing: the counted row number of the default
// order against the ranking statement over every row, on a ledger full of
// ties and odd movement dates (none, numbers, equal texts), for each filter
// and profile.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fluxo_test_db.h"
#include "repository/fluxo_queries.h"

namespace {

using namespace fluxo_test;
using db::Value;

// Fixture with 400 generated entries spread over an ordinary box and one reserved to
// administrators. ranked() takes the expected position straight from the SQL, so the test sets the
// repository's answer against a second way of reaching the same number.
class ListingPosition : public LedgerDb {
 protected:
  void SetUp() override {
    LedgerDb::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the inserts would still run after a failed setup.
    if (HasFatalFailure()) return;
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Cofre', 1)");
    std::mt19937 rng(7);
    // The standard fixes the output of mt19937 for a given seed, and the braced row below
    // evaluates its picks from left to right, so each run stores the same rows.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Midnight of 5 January is listed twice, which doubles its share of the rows and so the ties.
    // In ascending order SQLite puts NULL before numbers and numbers before text.
    const std::vector<Value> dates = {nullptr,
                                      std::int64_t{20240105},
                                      2024.5,
                                      std::string("2024-01-05 00:00:00"),
                                      std::string("2024-01-05 00:00:00"),
                                      std::string("2024-01-05 10:30:00"),
                                      std::string("2024-01-06"),
                                      std::string("2023-12-31 23:59:59"),
                                      std::string("texto")};
    const std::vector<Value> markers = {std::string("N"), std::string("0"), std::int64_t{0}, std::string("1"),
                                        std::string("S"), std::string("X")};
    for (std::int64_t id = 1; id <= 400; ++id) {
      exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, valorentrada, valorsaida, "
           "excluido, usuario) VALUES (?, ?, ?, ?, 1, 0, ?, ?)",
           {id, std::int64_t{1 + pick(2)}, dates[static_cast<std::size_t>(pick(static_cast<int>(dates.size())))],
            std::string(pick(2) ? "Venda" : "Compra"),
            markers[static_cast<std::size_t>(pick(static_cast<int>(markers.size())))],
            std::string(pick(2) ? "maria" : "admin")});
    }
  }

  // The ranking statement over every row: what the listing's order says.
  std::optional<std::int64_t> ranked(const FiltrosFluxo& f, const SessionUser& u, std::int64_t id) {
    const WhereClause where = buildWhereClause(false, f, u);
    db::Params args = where.Args;
    // The id is bound by position, so it has to follow the arguments of the filter.
    args.emplace_back(id);
    const Value v = scalar(fluxo_sql::positionOf(where, parseSortCols(f.SortCols)), args);
    // NULL stands for an entry the filter leaves out; as an empty optional it compares directly
    // with the repository's answer.
    if (std::holds_alternative<std::nullptr_t>(v)) return std::nullopt;
    return db::asInt(v);
  }
};

TEST_F(ListingPosition, CountedRowNumberMatchesTheRankingOfEveryRow) {
  struct Case {
    const char* what;
    FiltrosFluxo f;
  };
  FiltrosFluxo plain, text, period, withDeleted, onlyDeleted, sorted;
  text.Historico = "venda";
  period.PeriodoMovIni = "2024-01-05";
  period.PeriodoMovFim = "2024-01-06";
  withDeleted.MostrarExcluidos = true;
  onlyDeleted.SomenteExcluidos = true;
  // Every row has valorentrada 1, so all of them tie on this column and the rest of the order
  // decides the position.
  sorted.SortCols = "f.valorentrada_DESC";
  const Case cases[] = {{"no filter", plain},           {"description", text},
                        {"movement period", period},    {"deleted shown", withDeleted},
                        {"deleted only", onlyDeleted},  {"another order", sorted}};
  for (const auto& c : cases) {
    for (const SessionUser* u : {&kAdmin, &kMaria}) {
      int inside = 0;
      // Entry 401 is not stored, so an unknown number is asked for as well.
      for (std::int64_t id = 1; id <= 401; ++id) {
        SCOPED_TRACE(fmt::format("{} / {} / entry {}", c.what, u->Usuario, id));
        auto got = repo_->PositionInListing(c.f, *u, id);
        // An entry outside the listing is a successful result holding an empty optional, not an
        // error, so this check applies to those too.
        ASSERT_TRUE(got) << got.error().message;
        const auto want = ranked(c.f, *u, id);
        EXPECT_EQ(*got, want);
        inside += want.has_value();
      }
      // Each case keeps some entries and leaves others out.
      EXPECT_GT(inside, 0) << c.what;
      EXPECT_LT(inside, 401) << c.what;
    }
  }
}

}  // namespace
