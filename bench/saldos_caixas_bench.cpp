// The main page's balance panel (with the overdue count it carries) and the
// entry form's suggestions on a generated file of N entries, beside their
// statements through the bare SQLite library and a full pass.
//
//   build/bench/saldos_caixas_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <string>

#include "core/clock.h"
#include "db/database.h"
#include "harness.h"
#include "repository/saldos_caixas_queries.h"
#include "repository/saldos_caixas_repository.h"
#include "repository/sugestoes_repository.h"

namespace {

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};

// The boxes the panel lists, as its repository reads them.
bench::RawStatement caixas(const SessionUser& u) {
  return {u.isAdmin() ? "SELECT codigocontas, descricao FROM contas ORDER BY codigocontas"
                      : "SELECT codigocontas, descricao FROM contas WHERE administrador IS NULL OR administrador = 0 "
                        "ORDER BY codigocontas",
          {}};
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  SaldosCaixasRepository saldos(**database);
  SugestoesRepository sugestoes(**database);
  const std::string hoje = clock_text::today();
  for (const char* fim : {"", "2023-06-30"}) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      const SaldosCaixasDatas datas{hoje, fim};
      h->add({.name = std::string(*fim ? "panel_period_end" : "panel_open_period") + (u->isAdmin() ? "/admin" : "/user"),
              .program =
                  [&saldos, datas, u] {
                    auto r = saldos.GetSaldos(datas, *u);
                    return r ? static_cast<double>(r->Caixas.size()) : -1.0;
                  },
              // The generated ledger is one the kept totals hold: the program reads them.
              .raw = {caixas(*u),
                      {"SELECT EXISTS (SELECT 1 FROM fluxo_totais_caixa WHERE irregulares <> 0)", {}},
                      {saldos_sql::porCaixaKept(u->isAdmin()), saldos_sql::porCaixaKeptArgs(datas)}},
              .countLabel = "boxes"});
    }
  }
  for (const SessionUser* u : {&kAdmin, &kUser}) {
    h->add({.name = std::string("suggest_description") + (u->isAdmin() ? "/admin" : "/user"),
            .program =
                [&sugestoes, u] {
                  auto r = sugestoes.Sugerir(CampoSugestao::Historico, 1, "a", *u);
                  return r ? static_cast<double>(r->size()) : -1.0;
                },
            .countLabel = "rows"});
  }
  const int result = h->run();
  (*database)->close();
  return result;
}
