#include "repository/fluxo_totais.h"

#include "db/entry_totals.h"

namespace fluxo_totais {

namespace {
// The filter fields whose conditions read only what the totals keep: the
// movement date, the box, the category, the clearing status and the deletion
// marker.
bool readsOnlyKeptColumns(const FiltrosFluxo& f, bool balanceMode) {
  if (!f.Documento.empty() || !f.Historico.empty() || !f.Texto.empty()) return false;
  if (f.ValorMin || f.ValorMax) return false;
  if (!balanceMode) {
    for (const auto* bound : {&f.PeriodoCadIni, &f.PeriodoCadFim, &f.PeriodoOcoIni, &f.PeriodoOcoFim,
                              &f.PeriodoAtuIni, &f.PeriodoAtuFim})
      if (!bound->empty()) return false;
    if (f.CadastradoHoje) return false;
  }
  return true;
}
}  // namespace

std::optional<std::string_view> tableFor(const FiltrosFluxo& f, const SessionUser& user, bool balanceMode,
                                         bool withoutTransfers) {
  if (!readsOnlyKeptColumns(f, balanceMode)) return std::nullopt;
  const bool liveOnly = balanceMode || (!f.SomenteExcluidos && !f.MostrarExcluidos);
  // An ordinary user's deleted entries are told apart by who wrote them,
  // which the totals do not keep.
  if (!liveOnly && !user.isAdmin()) return std::nullopt;
  if (f.PlanosContas.empty() && !withoutTransfers) return "fluxo_totais_caixa";
  // The per-category table holds the live entries only.
  if (!liveOnly) return std::nullopt;
  return "fluxo_totais_plano";
}

bool usable(db::Connection& conn) {
  auto irregular = db::entryTotalsIrregular(conn);
  return irregular && !*irregular;
}

}  // namespace fluxo_totais
