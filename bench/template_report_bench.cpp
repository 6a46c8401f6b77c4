// Template report figures on a generated file of N entries: a run of a
// definition (every item summed, the template filled and saved in the output
// folder) beside the same item statements through the bare SQLite library and
// a full pass.
//
//   build/bench/template_report_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "reports/programacao_run.h"

namespace {

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};

// The layout of the compiled-in revenue check: four sums and the two dates.
std::vector<ProgramacaoItem> itens() {
  auto item = [](int n, const char* campo, const char* planos, const char* celula) {
    ProgramacaoItem i;
    i.ProgramacaoNumero = 1;
    i.Item = n;
    i.CampoTabela = campo;
    i.CondDtMovIni = ">=";
    i.CondDtMovFim = "<=";
    i.PlanoDeContas = planos;
    i.PosicaoResultadoPlanilha = celula;
    i.PastaPlanilha = "ABA 001";
    if (n == 1) {
      i.PosicaoDataInicialPlanilha = "C4";
      i.PosicaoDataFinalPlanilha = "C5";
    }
    return i;
  };
  return {item(1, "valorentrada", "", "E7"), item(2, "valorsaida", "2, 3, 4", "E8"),
          item(3, "valorsaida", "5, 6", "E11"), item(4, "valorentrada-valorsaida", "1, 7, 9", "E12")};
}

struct Period {
  const char* name;
  const char* ini;
  const char* fim;
};
const Period kPeriods[] = {{"month", "2023-06-01", "2023-06-30"},
                           {"year", "2023-01-01", "2023-12-31"},
                           {"all", "1900-01-01", "2999-12-31"}};

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  // The program works in its data folder: the template and the output folder
  // are looked up relative to it.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(h->folder());
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  ProgramacaoRepository repo(**database);
  auto noOpener = [](const std::string&) -> Result<> { return {}; };
  for (const auto& p : kPeriods) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      ProgramacaoRunRequest request{Programacao{1, "Conferência", "", "programacao.xlsx"}, itens(), p.ini, p.fim, *u,
                                    "pt", false};
      std::vector<bench::RawStatement> raw;
      for (const auto& i : request.Itens) raw.push_back({ProgramacaoRepository::MontarItemSQL(p.ini, p.fim, i, *u), {}});
      h->add({.name = std::string("run_") + p.name + (u->isAdmin() ? "/admin" : "/user"),
              .program =
                  [&repo, request, noOpener] {
                    auto outcome = RunProgramacao(repo, request, noOpener, std::chrono::system_clock::now());
                    return outcome.ArquivoGerado.empty() ? -1.0 : static_cast<double>(request.Itens.size());
                  },
              .raw = raw,
              .countLabel = "items"});
    }
  }
  const int result = h->run();
  (*database)->close();
  std::filesystem::current_path(previous);
  return result;
}
