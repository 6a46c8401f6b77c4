// The sort parser, whose result is written into the SQL on purpose: whatever
// the request asks, the result is the default order or a list of
// "<known column> ASC|DESC" items, so no text of the request reaches the SQL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/strings.h"
#include "repository/fluxo_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string> kColumns = {
      "c.descricao",        "p.Mnemonico",    "f.datamovimento", "f.numerodocumento", "f.historico",
      "f.valorentrada",     "f.valorsaida",   "f.dataocorrencia", "f.confirmacao",    "f.codigofluxo",
      "f.usuario",          "f.datacadastro", "f.dataatualizacao"};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string order = parseSortCols(text);
  if (order == fluxo_sql::kDefaultOrder) return 0;
  for (const auto& item : str::split(order, ',')) {
    const std::string trimmed = str::trim(item);
    const auto space = trimmed.find(' ');
    if (space == std::string::npos) std::abort();
    const std::string direction = trimmed.substr(space + 1);
    if (direction != "ASC" && direction != "DESC") std::abort();
    if (!kColumns.contains(trimmed.substr(0, space))) std::abort();
  }
  return 0;
}
