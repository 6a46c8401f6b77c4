/*
 * Builds the autocomplete queries from fixed SQL fragments and binds the typed text and the box as
 * arguments. entriesOf supplies the condition on entries that the other queries embed, textos
 * groups earlier documents or descriptions, and planos searches the chart of accounts. Sugerir
 * chooses between them inside one read transaction, so the follow-up queries of textos see the
 * same data as its first one.
 */
#include "repository/sugestoes_repository.h"

#include <fmt/core.h>

#include "repository/fluxo_filter.h"

namespace {

// The entries suggestions come from, with their arguments appended.
std::string entriesOf(std::optional<std::int64_t> caixa, const SessionUser& user, db::Params& args) {
  std::string where(fluxo_sql::kLive);
  // This is added even when a box is named, so naming a reserved box widens nothing.
  if (!user.isAdmin()) where += " AND " + openBoxCondition("f.codigocontas");
  if (caixa) {
    where += " AND f.codigocontas = ?";
    // Placeholders are positional: the caller must put this condition before its own placeholders
    // and append its own arguments after this call.
    args.emplace_back(*caixa);
  }
  return where;
}

// The column of a text field; never anything the request wrote.
const char* columnOf(CampoSugestao campo) {
  // Plano does not reach this point, because Sugerir sends it to planos.
  return campo == CampoSugestao::Documento ? "f.numerodocumento" : "f.historico";
}

Result<std::vector<Sugestao>> textos(db::Connection& conn, CampoSugestao campo, std::optional<std::int64_t> caixa,
                                     const std::string& texto, const SessionUser& user) {
  db::Params args;
  const std::string where = entriesOf(caixa, user, args);
  const char* column = columnOf(campo);
  args.emplace_back(likeContains(texto));
  args.emplace_back(static_cast<std::int64_t>(SugestoesRepository::kLimite));
  // A column name cannot be bound, so it is spliced in, which is sound only because columnOf
  // returns fixed texts. A value used five times comes before one used three times; between
  // equals, the one with the higher entry code wins.
  const std::string sql = fmt::format(
      "SELECT {0}, COUNT(*) AS n, MAX(f.codigofluxo) AS ultimo FROM fluxo f "
      "WHERE {1} AND {0} IS NOT NULL AND {0} <> '' AND {0} LIKE ? ESCAPE '\\' "
      "GROUP BY {0} ORDER BY n DESC, ultimo DESC LIMIT ?",
      column, where);
  std::vector<Sugestao> out;
  auto r = conn.query(sql, args, [&](db::Statement& st) {
    Sugestao s;
    s.Texto = st.getText(0);
    s.Usos = st.getInt(1);
    out.push_back(std::move(s));
    return true;
  });
  if (!r) return std::unexpected(r.error());
  if (campo != CampoSugestao::Historico) return out;

  // What the latest entry with each description held: its category and amounts.
  for (auto& s : out) {
    // A fresh list for each suggestion, because entriesOf appends to what it is given. This runs
    // one more query per description, at most kLimite of them.
    db::Params last;
    const std::string lastWhere = entriesOf(caixa, user, last);
    last.emplace_back(s.Texto);
    // Latest means by movement date here, with the entry code only breaking ties, whereas the
    // ranking above looks at the code alone.
    auto l = conn.query(fmt::format("SELECT COALESCE(f.codigoplanodecontas, 0), COALESCE(f.valorentrada, 0), "
                                    "COALESCE(f.valorsaida, 0) FROM fluxo f WHERE {} AND f.historico = ? "
                                    "ORDER BY f.datamovimento DESC, f.codigofluxo DESC LIMIT 1",
                                    lastWhere),
                        last, [&](db::Statement& st) {
                          s.CodigoPlano = st.getInt(0);
                          s.ValorEntrada = st.getDouble(1);
                          s.ValorSaida = st.getDouble(2);
                          // Stops the reading after the first row.
                          return false;
                        });
    if (!l) return std::unexpected(l.error());
  }
  return out;
}

Result<std::vector<Sugestao>> planos(db::Connection& conn, std::optional<std::int64_t> caixa,
                                     const std::string& texto, const SessionUser& user) {
  db::Params args;
  const std::string where = entriesOf(caixa, user, args);
  const std::string like = likeContains(texto);
  // The arguments follow the text of the query: the box inside the subquery first, then the two
  // patterns, then the limit.
  args.insert(args.end(), {like, like, static_cast<std::int64_t>(SugestoesRepository::kLimite)});
  // The entry condition sits in the subquery, so it affects the usage counts but not which
  // categories appear. The LEFT JOIN keeps unused categories with a count of 0, and ORDER BY 4
  // sorts on that count.
  const std::string sql = fmt::format(
      "SELECT p.CodigoPlanoDeContas, COALESCE(p.Descricao, ''), COALESCE(p.Mnemonico, ''), COALESCE(u.n, 0) "
      "FROM planodecontas p LEFT JOIN (SELECT f.codigoplanodecontas AS codigo, COUNT(*) AS n FROM fluxo f "
      "WHERE {} GROUP BY f.codigoplanodecontas) u ON u.codigo = p.CodigoPlanoDeContas "
      "WHERE p.Descricao LIKE ? ESCAPE '\\' OR p.Mnemonico LIKE ? ESCAPE '\\' "
      "ORDER BY 4 DESC, p.Descricao, p.CodigoPlanoDeContas LIMIT ?",
      where);
  std::vector<Sugestao> out;
  auto r = conn.query(sql, args, [&](db::Statement& st) {
    Sugestao s;
    s.CodigoPlano = st.getInt(0);
    s.Texto = st.getText(1);
    s.Mnemonico = st.getText(2);
    s.Usos = st.getInt(3);
    out.push_back(std::move(s));
    return true;
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace

std::string likeContains(const std::string& texto) {
  std::string out = "%";
  for (char c : texto) {
    // The backslash is escaped too, as it is the escape character itself. "50%_a" becomes
    // "%50\%\_a%", and an empty text becomes "%%", which matches any value that is not NULL.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

Result<std::vector<Sugestao>> SugestoesRepository::Sugerir(CampoSugestao campo, std::optional<std::int64_t> caixa,
                                                           const std::string& texto, const SessionUser& user) {
  return db_.readTransaction([&](db::Connection& conn) -> Result<std::vector<Sugestao>> {
    if (campo == CampoSugestao::Plano) return planos(conn, caixa, texto, user);
    return textos(conn, campo, caixa, texto, user);
  });
}
