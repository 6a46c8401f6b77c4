// The ledger as a CSV download: the first page of the unfiltered listing of
// the logged-in user, exactly as the main page opens.
#include <fmt/core.h>

#include "server/handlers/handlers.h"
#include "server/handlers/export_csv.h"
#include "http/helpers.h"
#include "server/server.h"

namespace {

// A spreadsheet opening the file runs a text that begins like a formula
// (=HYPERLINK(...), =cmd|...); a leading apostrophe makes it plain text.
// Only texts people typed get it: amounts and dates are written as they are.
std::string asText(std::string_view text) { return csv_fields::asText(text, kFixedExportCsv); }

}  // namespace

void handleExportCSV(RequestContext& ctx) {
  auto pagina = ctx.server.FluxoRepo.GetFluxos(FiltrosFluxo{}, ctx.user);
  if (!pagina) {
    http::sendRaw(ctx.res, 500, pagina.error().message, "text/plain; charset=utf-8");
    return;
  }
  std::string out;
  csv_fields::appendRecord(out, {"Caixa", "Data Movimento", "Documento", "Historico", "Conta", "Entrada", "Saida",
                     "Data Ocorrencia", "Status", "Usuario", "Data Cadastro", "Data Atualizacao"}, kFixedExportCsv);
  for (const auto& f : pagina->Itens) {
    csv_fields::appendRecord(out, {asText(f.CaixaNome), f.DataMovimento, asText(f.NumeroDocumento), asText(f.Historico),
                       asText(f.Cont), fmt::format("{:.2f}", f.ValorEntrada), fmt::format("{:.2f}", f.ValorSaida),
                       f.DataOcorrencia, std::to_string(f.Confirmacao), asText(f.Usuario), f.DataCadastro,
                       f.DataAtualizacao},
                             kFixedExportCsv);
  }
  ctx.res.status = 200;
  ctx.res.setHeader("Content-Disposition", "attachment; filename=fluxo_de_caixa.csv");
  ctx.res.setContent(std::move(out), "text/csv; charset=utf-8");
}
