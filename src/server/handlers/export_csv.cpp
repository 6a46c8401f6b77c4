// The ledger as a CSV download: the first page of the unfiltered listing of
// the logged-in user, exactly as the main page opens.
#include <fmt/core.h>

#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/server.h"

namespace {

// Unicode white space at the start of a field, in UTF-8.
bool startsWithSpace(std::string_view s) {
  if (s.empty()) return false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  for (std::string_view sp : {"\u0085", "\u00a0", "\u1680", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"})
    if (s.starts_with(sp)) return true;
  // U+2000 to U+200A: E2 80 80 to E2 80 8A.
  return s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 &&
         static_cast<unsigned char>(s[2]) <= 0x8A;
}

void appendField(std::string& out, std::string_view field) {
  bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos || startsWithSpace(field);
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A spreadsheet opening the file runs a text that begins like a formula
// (=HYPERLINK(...), =cmd|...); a leading apostrophe makes it plain text.
// Only texts people typed get it: amounts and dates are written as they are.
std::string asText(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
    return "'" + std::string(text);
  return std::string(text);
}

void appendRecord(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (auto f : fields) {
    if (!first) out += ',';
    first = false;
    appendField(out, f);
  }
  out += '\n';
}

}  // namespace

void handleExportCSV(RequestContext& ctx) {
  auto pagina = ctx.server.FluxoRepo.GetFluxos(FiltrosFluxo{}, ctx.user);
  if (!pagina) {
    http::sendRaw(ctx.res, 500, pagina.error().message, "text/plain; charset=utf-8");
    return;
  }
  std::string out;
  appendRecord(out, {"Caixa", "Data Movimento", "Documento", "Historico", "Conta", "Entrada", "Saida",
                     "Data Ocorrencia", "Status", "Usuario", "Data Cadastro", "Data Atualizacao"});
  for (const auto& f : pagina->Itens) {
    appendRecord(out, {asText(f.CaixaNome), f.DataMovimento, asText(f.NumeroDocumento), asText(f.Historico),
                       asText(f.Cont), fmt::format("{:.2f}", f.ValorEntrada), fmt::format("{:.2f}", f.ValorSaida),
                       f.DataOcorrencia, std::to_string(f.Confirmacao), asText(f.Usuario), f.DataCadastro,
                       f.DataAtualizacao});
  }
  ctx.res.status = 200;
  ctx.res.setHeader("Content-Disposition", "attachment; filename=fluxo_de_caixa.csv");
  ctx.res.setContent(std::move(out), "text/csv; charset=utf-8");
}
