// Ledger figures on a generated file of N entries: each case through
// FluxoRepository beside the same statements through the bare SQLite library
// and a full pass, timed in the same iterations.
//
//   build/bench/ledger_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <fmt/core.h>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "statements.h"
#include "repository/fluxo_queries.h"
#include "repository/fluxo_repository.h"
#include "repository/fluxo_text_selectivity.h"

namespace {

struct Case {
  std::string name;
  FiltrosFluxo filtros;
  bool openingOnly = false;  // only the opening balance, as GetSaldoAnterior runs it
};

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"first_page", {}});
  FiltrosFluxo p50;
  p50.Pagina = 50;
  out.push_back({"page_50", p50});
  FiltrosFluxo filtered;
  filtered.Historico = "venda";
  filtered.PeriodoMovIni = "2022-01-01";
  filtered.PeriodoMovFim = "2023-12-31";
  filtered.Caixas = {"1", "4"};
  filtered.SaldoAnterior = true;
  out.push_back({"filtered_page", filtered});
  FiltrosFluxo opening;
  opening.PeriodoMovIni = "2023-01-01";
  out.push_back({"opening_balance", opening, true});
  // A description found in about one entry in 17,000, one found in about
  // one in six, and a search text found in about one document in 11,000:
  // the text index must serve the rare ones without walking the dates.
  FiltrosFluxo rare;
  rare.Historico = "equipamento 777";
  out.push_back({"description_rare", rare});
  FiltrosFluxo common;
  common.Historico = "conta";
  out.push_back({"description_common", common});
  FiltrosFluxo search;
  search.Texto = "NF-0123";
  out.push_back({"search_text_rare", search});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  FluxoRepository repo(**database);
  for (const auto& c : cases()) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      const std::string name = c.name + (u->isAdmin() ? "/admin" : "/user");
      // As the handlers do: the texts are first marked for the text index.
      const bench::MarkedFilter marked = bench::markTextIndex(h->file(), c.filtros);
      // The benchmark must time the statement the program really runs.
      if (!c.openingOnly) {
        auto got = repo.GetFluxos(marked.filtros, *u);
        if (!got || got->QuerySQL != fluxo_sql::page(buildWhereClause(false, marked.filtros, *u),
                                                     parseSortCols(c.filtros.SortCols))) {
          fmt::print(stderr, "{}: the page statement differs from the repository's\n", name);
          return 1;
        }
      }
      db::Database& handle = **database;
      auto program = [&repo, &handle, c, u]() -> double {
        FiltrosFluxo filtros = c.filtros;
        fluxo_text_selectivity::mark(handle, filtros);
        if (c.openingOnly) {
          auto saldo = repo.GetSaldoAnterior(filtros, *u);
          return saldo.Saldo == saldo.Saldo ? 1 : 0;
        }
        auto got = repo.GetFluxos(filtros, *u);
        return got ? static_cast<double>(got->Itens.size()) : -1;
      };
      auto raw = marked.statements;
      for (auto& st : bench::ledgerStatements(marked.filtros, *u, c.openingOnly)) raw.push_back(std::move(st));
      h->add({.name = name, .program = program, .raw = raw});
    }
  }
  const int result = h->run();
  (*database)->close();
  return result;
}
