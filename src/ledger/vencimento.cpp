#include "ledger/vencimento.h"

bool isVencido(const Fluxo& f, std::string_view hoje) {
  if (f.IsSaldoRow || f.Confirmacao != 0) return false;
  // Live as the ledger's filter reads the marker (a missing one reads "0");
  // any other marker, an empty one included, is not.
  if (f.Excluido != "0" && f.Excluido != "N") return false;
  // Compared as texts, as SQLite compares them: "YYYY-MM-DD HH:MM:SS" of
  // today sorts after today's "YYYY-MM-DD".
  return !f.DataOcorrencia.empty() && std::string_view(f.DataOcorrencia) < hoje;
}
