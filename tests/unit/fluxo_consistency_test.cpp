// One ledger page is one picture of the file: its totals, carried balance and
// rows agree even while another thread keeps writing entries.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "fluxo_test_db.h"

namespace {

using fluxo_test::kAdmin;

class FluxoConsistency : public fluxo_test::LedgerDb {};

TEST_F(FluxoConsistency, TotalsBalancesAndRowsAgreeWhileAnotherThreadWrites) {
  std::atomic<bool> stop{false};
  std::atomic<bool> writerDone{false};
  std::string writerFailure;  // set by the writer, read once it has ended
  std::thread writer([&] {
    FluxoRepository repo(*db_);
    // Below two pages, so that page 1 and page 2 split the whole set.
    for (int i = 0; i < 180 && !stop; ++i) {
      Fluxo f;
      f.CodigoContas = 1;
      f.DataMovimento = "2024-01-01";
      f.Historico = "entrada " + std::to_string(i);
      f.ValorEntrada = 1 + i % 7;
      f.ValorSaida = i % 3;
      if (auto saved = repo.SaveFluxo(f, "teste", BoxScope::All); !saved) {
        writerFailure = "entry " + std::to_string(i) + " not saved: " + saved.error().message;
        break;
      }
    }
    writerDone = true;
  });
  // However the checks below end, the writer is stopped and awaited.
  auto endWriter = [&] {
    stop = true;
    if (writer.joinable()) writer.join();
  };
  struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
  } atExit{endWriter};

  int checked = 0;
  do {
    for (std::int64_t pagina : {1, 2}) {
      FiltrosFluxo filtros;
      filtros.Pagina = pagina;
      auto got = repo_->GetFluxos(filtros, kAdmin);
      ASSERT_TRUE(got) << got.error().message;
      const Totais& t = got->TotaisPagina;
      const std::int64_t offset = (pagina - 1) * 100;
      const std::int64_t expectedRows = std::max<std::int64_t>(0, std::min<std::int64_t>(100, t.TotalRegistros - offset));
      ASSERT_EQ(static_cast<std::int64_t>(got->Itens.size()), expectedRows) << "page " << pagina;
      // The page's starting balance plus its rows ends where the totals end
      // when this is the last page.
      double saldo = t.SaldoInicial;
      for (const auto& f : got->Itens) saldo += f.ValorEntrada - f.ValorSaida;
      if (t.TotalRegistros <= offset + 100) ASSERT_DOUBLE_EQ(saldo, t.SaldoFinal) << "page " << pagina;
      ++checked;
    }
  } while (!writerDone);
  endWriter();
  EXPECT_EQ(writerFailure, "");
  EXPECT_GT(checked, 0);
}

}  // namespace
