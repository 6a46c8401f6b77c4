#include "repository/fluxo_text_selectivity.h"

#include <algorithm>
#include <optional>
#include <string>

#include "repository/fluxo_text_match.h"

namespace fluxo_text_selectivity {
namespace {

constexpr std::int64_t kFloor = 2000;
constexpr std::int64_t kShare = 20;
// A longer text is looked for by LIKE alone: SQLite's full-text query parser
// grows its term list one trigram at a time, and a text of some thousands of
// characters would cost it more than the whole search.
constexpr std::size_t kLongestText = 256;

// True when the index finds at most `limit` candidates for the query; the
// count stops one past the limit, so a common text is not counted out.
bool fewCandidates(db::Connection& conn, const std::optional<std::string>& query, std::int64_t limit) {
  if (!query) return false;
  auto n = conn.scalar("SELECT COUNT(*) FROM (SELECT 1 FROM fluxo_texto WHERE fluxo_texto MATCH ? LIMIT ?)",
                       {*query, limit + 1});
  return n && *n && db::asInt(**n) <= limit;
}

}  // namespace

void mark(db::Connection& conn, FiltrosFluxo& f) {
  f.HistoricoPeloIndice = f.DocumentoPeloIndice = f.TextoPeloIndice = false;
  const bool historico = !f.Historico.empty() && !f.HistoricoNotLike;
  const bool documento = !f.Documento.empty() && !f.DocumentoNotLike;
  const bool texto = !f.Texto.empty();
  if (!historico && !documento && !texto) return;
  // The highest entry number stands for the size of the ledger: read from the
  // end of the table, where a count would read all of it.
  auto highest = conn.scalar("SELECT MAX(codigofluxo) FROM fluxo");
  const std::int64_t entries = highest && *highest && !std::holds_alternative<std::nullptr_t>(**highest)
                                   ? db::asInt(**highest)
                                   : 0;
  const std::int64_t limit = std::max(kFloor, entries / kShare);
  auto shortEnough = [](const std::string& text) { return text.size() <= kLongestText; };
  if (historico && shortEnough(f.Historico))
    f.HistoricoPeloIndice = fewCandidates(conn, fluxo_text_match::forLike("historico", f.Historico), limit);
  if (documento && shortEnough(f.Documento))
    f.DocumentoPeloIndice = fewCandidates(conn, fluxo_text_match::forLike("numerodocumento", f.Documento), limit);
  if (texto && shortEnough(f.Texto))
    f.TextoPeloIndice = fewCandidates(conn, fluxo_text_match::forLiteral(f.Texto), limit);
}

void mark(db::Database& database, FiltrosFluxo& f) {
  (void)database.withConnection([&](db::Connection& conn) -> Result<> {
    mark(conn, f);
    return {};
  });
}

}  // namespace fluxo_text_selectivity
