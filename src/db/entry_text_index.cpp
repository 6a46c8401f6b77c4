#include "db/entry_text_index.h"

#include <string>

namespace db {
namespace {

// case_sensitive 0 folds letters the Unicode way while LIKE folds only
// ASCII, and no diacritic is removed: every entry LIKE finds contains the
// folded trigrams of its pattern, so the index's candidates hold them all.
constexpr const char* kCreate =
    "CREATE VIRTUAL TABLE IF NOT EXISTS fluxo_texto USING fts5(historico, numerodocumento, observacao, "
    "content='fluxo', content_rowid='codigofluxo', tokenize='trigram case_sensitive 0')";

// The index of an external content table must be told the old texts to take
// an entry out: the triggers hand it the row as it was.
constexpr const char* kDeleteTrigger =
    "CREATE TRIGGER fluxo_texto_exclui AFTER DELETE ON fluxo BEGIN "
    "INSERT INTO fluxo_texto (fluxo_texto, rowid, historico, numerodocumento, observacao) "
    "VALUES ('delete', old.codigofluxo, old.historico, old.numerodocumento, old.observacao); END";

constexpr const char* kTriggers[] = {
    "CREATE TRIGGER fluxo_texto_inclui AFTER INSERT ON fluxo BEGIN "
    "INSERT INTO fluxo_texto (rowid, historico, numerodocumento, observacao) "
    "VALUES (new.codigofluxo, new.historico, new.numerodocumento, new.observacao); END",
    kDeleteTrigger,
    "CREATE TRIGGER fluxo_texto_altera AFTER UPDATE OF codigofluxo, historico, numerodocumento, observacao "
    "ON fluxo BEGIN "
    "INSERT INTO fluxo_texto (fluxo_texto, rowid, historico, numerodocumento, observacao) "
    "VALUES ('delete', old.codigofluxo, old.historico, old.numerodocumento, old.observacao); "
    "INSERT INTO fluxo_texto (rowid, historico, numerodocumento, observacao) "
    "VALUES (new.codigofluxo, new.historico, new.numerodocumento, new.observacao); END",
};

constexpr const char* kParts =
    "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'fluxo_texto') OR "
    "(type = 'trigger' AND tbl_name = 'fluxo' AND name IN ('fluxo_texto_inclui', 'fluxo_texto_exclui', "
    "'fluxo_texto_altera'))";
constexpr std::int64_t kPartCount = 4;

}  // namespace

Result<> createEntryTextIndex(Connection& conn) {
  auto present = conn.scalar(kParts);
  if (!present) return wrap("erro lendo o índice de textos", present.error());
  if (*present && asInt(**present) == kPartCount) return {};
  return inTransaction(conn, [&]() -> Result<> {
    // Whatever part is there may be out of step: the table is made anew.
    for (const char* drop : {"DROP TRIGGER IF EXISTS fluxo_texto_inclui", "DROP TRIGGER IF EXISTS fluxo_texto_exclui",
                             "DROP TRIGGER IF EXISTS fluxo_texto_altera", "DROP TABLE IF EXISTS fluxo_texto"}) {
      if (auto r = conn.exec(drop); !r) return wrap("erro refazendo o índice de textos", r.error());
    }
    if (auto r = conn.exec(kCreate); !r) return wrap("erro criando o índice de textos", r.error());
    for (const char* trigger : kTriggers) {
      if (auto r = conn.exec(trigger); !r) return wrap("erro criando o índice de textos", r.error());
    }
    if (auto r = conn.exec("INSERT INTO fluxo_texto (fluxo_texto) VALUES ('rebuild')"); !r)
      return wrap("erro preenchendo o índice de textos", r.error());
    return {};
  });
}

Result<> deleteAllEntries(Connection& conn) {
  for (const char* step : {"DROP TRIGGER IF EXISTS fluxo_texto_exclui", "DELETE FROM fluxo",
                           "INSERT INTO fluxo_texto (fluxo_texto) VALUES ('delete-all')", kDeleteTrigger}) {
    if (auto r = conn.exec(step); !r) return r;
  }
  return {};
}

bool isEntryTextIndexTable(std::string_view table) {
  if (table == kEntryTextIndex) return true;
  // FTS5 names its own tables after the index: _data, _idx, _content,
  // _docsize and _config.
  return table.size() > kEntryTextIndex.size() + 1 && table.starts_with(kEntryTextIndex) &&
         table[kEntryTextIndex.size()] == '_';
}

}  // namespace db
