#include "db/entry_indexes.h"

#include <string>

#include "db/entry_text_index.h"

namespace db {
namespace {

// The rows start-up must clean. The partial index below and the look-up in
// normaliseEntries use this very text: SQLite only uses a partial index for a
// query whose WHERE clause holds its condition.
constexpr const char* kNeedsNormalising =
    "valorentrada IS NULL OR valorsaida IS NULL OR confirmacao IS NULL OR codigocontas IS NULL OR "
    "codigoplanodecontas IS NULL OR numerodocumento IS NULL OR historico IS NULL OR excluido IS NULL OR "
    "excluido = ''";

// Each entry is one migration; new ones go at the end.
const std::string kIndexes[] = {
    // The listing's order (movement date, then number: the number is the row
    // id every index ends with), and every period bound on the movement date.
    "CREATE INDEX IF NOT EXISTS fluxo_movimento ON fluxo (datamovimento)",
    // The sums over a period read from the index alone: deletion marker, box,
    // category and both amounts.
    "CREATE INDEX IF NOT EXISTS fluxo_movimento_valores ON fluxo (datamovimento, excluido, codigocontas, "
    "codigoplanodecontas, valorentrada, valorsaida)",
    // Only the rows the start-up clean-up must touch: empty on a clean table.
    std::string("CREATE INDEX IF NOT EXISTS fluxo_a_normalizar ON fluxo (codigofluxo) WHERE ") + kNeedsNormalising,
    // The other side of a transfer; only transfer entries are in it.
    "CREATE INDEX IF NOT EXISTS fluxo_transferencia ON fluxo (codigotransferencia) "
    "WHERE codigotransferencia IS NOT NULL",
    // A filter on the texts over a period reads them from here in date order,
    // with the marker, box, category and amounts beside them, instead of
    // looking up each entry of the period in the table.
    "CREATE INDEX IF NOT EXISTS fluxo_movimento_textos ON fluxo (datamovimento, excluido, codigocontas, "
    "codigoplanodecontas, historico, numerodocumento, observacao, valorentrada, valorsaida)",
};

const char* const kNormalise[] = {
    "UPDATE fluxo SET valorentrada = 0 WHERE valorentrada IS NULL",
    "UPDATE fluxo SET valorsaida = 0 WHERE valorsaida IS NULL",
    "UPDATE fluxo SET confirmacao = 0 WHERE confirmacao IS NULL",
    "UPDATE fluxo SET codigocontas = 0 WHERE codigocontas IS NULL",
    "UPDATE fluxo SET codigoplanodecontas = 0 WHERE codigoplanodecontas IS NULL",
    "UPDATE fluxo SET numerodocumento = '' WHERE numerodocumento IS NULL",
    "UPDATE fluxo SET historico = '' WHERE historico IS NULL",
    "UPDATE fluxo SET excluido = 'N' WHERE (excluido IS NULL OR excluido = '')",
};

}  // namespace

Result<> createEntryIndexes(Connection& conn) {
  for (const auto& ddl : kIndexes) {
    if (auto r = conn.exec(ddl); !r) return wrap("erro criando índice", r.error());
  }
  return createEntryTextIndex(conn);
}

void normaliseEntries(Connection& conn) {
  auto dirty = conn.scalar(std::string("SELECT 1 FROM fluxo WHERE ") + kNeedsNormalising + " LIMIT 1");
  // When the look-up itself fails, the clean-up runs as it always did.
  if (dirty && !*dirty) return;
  // Each update also names the partial index's condition, so it reads the
  // dirty rows through it instead of the whole table (an OR of its own, as the
  // deletion marker's, would not lead SQLite to that index).
  for (const char* update : kNormalise) (void)conn.exec(std::string(update) + " AND (" + kNeedsNormalising + ")");
}

}  // namespace db
