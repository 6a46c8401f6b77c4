// GetFluxos edge cases the random oracle does not pin down: empty ledgers,
// the opening-balance row, page numbers out of range and the SQL it shows.
#include <gtest/gtest.h>

#include "fluxo_test_db.h"
#include "ledger/running_balance.h"

namespace {

using namespace fluxo_test;

// Adds nothing to LedgerDb, so each test inserts its own rows with exec and reads them back
// through repo_.
class FluxoListing : public LedgerDb {};

TEST_F(FluxoListing, EmptyLedger) {
  FiltrosFluxo f;
  // A page below 1 is answered as page 1, and an empty ledger still counts as one page.
  f.Pagina = -4;
  auto got = repo_->GetFluxos(f, kMaria);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_TRUE(got->Itens.empty());
  EXPECT_EQ(got->TotaisPagina.TotalRegistros, 0);
  EXPECT_EQ(got->TotaisPagina.TotalPaginas, 1);
  EXPECT_EQ(got->TotaisPagina.Pagina, 1);

  // The opening row still comes when its three conditions hold.
  f.SaldoAnterior = true;
  // Pagina is still -4, which counts as page 1; that, the flag and a start date bring the row.
  f.PeriodoMovIni = "2024-03-01";
  got = repo_->GetFluxos(f, kMaria);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Itens.size(), 1u);
  EXPECT_TRUE(got->Itens[0].IsSaldoRow);
}

TEST_F(FluxoListing, NegativeOpeningBalanceIsAnExpense) {
  exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0)");
  // Entry 1 ends one second before the period and gives 50 - 200 = -150; entry 2 starts on its
  // first second. Entry 3 is deleted: counting it would turn the opening balance into 849.
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, valorentrada, valorsaida, excluido) VALUES "
       "(1, 1, '2024-02-29 23:59:59', 50, 200, 'N'), (2, 1, '2024-03-01 00:00:00', 10, 0, 'N'), "
       "(3, 1, '2024-02-10 00:00:00', 999, 0, '1'), (4, 1, '2024-03-02 00:00:00', 0, 5, '1')");
  FiltrosFluxo f;
  f.SaldoAnterior = true;
  f.PeriodoMovIni = "2024-03-01";
  f.MostrarExcluidos = true;
  auto got = repo_->GetFluxos(f, kAdmin);
  ASSERT_TRUE(got);
  // The opening row, entry 2 and the deleted entry 4.
  ASSERT_EQ(got->Itens.size(), 3u);
  const Fluxo& o = got->Itens[0];
  EXPECT_EQ(o.DataMovimento, "2024-03-01 00:00:00");
  EXPECT_EQ(o.NumeroDocumento, "-");
  EXPECT_EQ(o.CaixaNome, "-");
  EXPECT_EQ(o.ValorEntrada, 0);
  // A negative balance goes in the expense column without its sign, and income stays 0.
  EXPECT_EQ(o.ValorSaida, 150);
  EXPECT_EQ(got->SaldoAnterior.Saldo, -150);
  EXPECT_EQ(got->TotaisPagina.TotalRegistros, 2);  // the opening row is not counted
  EXPECT_EQ(got->TotaisPagina.SaldoInicial, -150);
  // -150 + 10; the deleted expense of 5 is left out.
  EXPECT_EQ(got->TotaisPagina.SaldoFinal, -140);

  // The start value already holds the opening balance, so the opening row must show -150 and not
  // take its own 150 off again.
  fillRunningBalance(got->Itens, got->TotaisPagina.SaldoInicial);
  EXPECT_EQ(got->Itens[0].SaldoLinha, -150);
  EXPECT_EQ(got->Itens[1].SaldoLinha, -140);
  EXPECT_EQ(got->Itens[2].SaldoLinha, -140);  // a deleted row repeats the balance before it
  EXPECT_TRUE(got->Itens[2].isDeleted());

  // Without SaldoAnterior the balance is still computed but not carried.
  f.SaldoAnterior = false;
  got = repo_->GetFluxos(f, kAdmin);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Itens.size(), 2u);
  EXPECT_EQ(got->SaldoAnterior.Saldo, -150);
  EXPECT_EQ(got->TotaisPagina.SaldoInicial, 0);
}

TEST_F(FluxoListing, QueryTextAndPagesBeyondTheLast) {
  exec("INSERT INTO fluxo (codigofluxo, datamovimento, excluido) VALUES (1, '2024-01-01 00:00:00', 'N')");
  FiltrosFluxo f;
  f.MostrarExcluidos = true;
  f.SortCols = "f.valorsaida_desc";
  // Unlike -4, a page past the end is not clamped: it comes back empty under its own number.
  f.Pagina = 3;
  auto got = repo_->GetFluxos(f, kAdmin);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->Itens.empty());
  EXPECT_EQ(got->TotaisPagina.Pagina, 3);
  EXPECT_EQ(got->TotaisPagina.TotalPaginas, 1);
  EXPECT_EQ(got->QuerySQL.find(" WHERE "), std::string::npos);  // an administrator showing everything
  EXPECT_EQ(got->QuerySQL.find("LIMIT"), std::string::npos);
  // The lower-case direction is accepted, and the entry number is added to settle ties.
  EXPECT_TRUE(got->QuerySQL.ends_with(" ORDER BY f.valorsaida DESC, f.codigofluxo ASC")) << got->QuerySQL;
}

TEST_F(FluxoListing, BoxRulesForOrdinaryUsers) {
  exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Cofre', 1)");
  // The incomes are powers of two, so a sum tells which entries were counted. Boxes 0 and 7 have
  // no row in contas, which hides them from an ordinary user, while a NULL box does not.
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, valorentrada, excluido) VALUES (1, 1, 1, 'N'), (2, 2, 2, 'N'), "
       "(3, 0, 4, 'N'), (4, NULL, 8, 'N'), (5, 7, 16, 'N')");
  auto sumFor = [&](const SessionUser& u) {
    auto got = repo_->GetFluxos({}, u);
    EXPECT_TRUE(got);
    // No expected sum is negative, so a failed call can't pass for a result.
    return got ? got->TotaisPagina.Entradas : -1;
  };
  EXPECT_EQ(sumFor(kAdmin), 31);
  EXPECT_EQ(sumFor(kMaria), 9);  // box 1 and the entry without a box
}

TEST_F(FluxoListing, PageQueryFailureIsReported) {
  // The listing needs contas for box names, so its query fails while fluxo itself is intact.
  exec("DROP TABLE contas");
  auto got = repo_->GetFluxos({}, kAdmin);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message.starts_with("erro ao consultar fluxo: ")) << got.error().message;
}

}  // namespace
