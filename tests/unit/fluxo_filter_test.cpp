// The ledger's WHERE builder and sort parser: pure text in, text out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "repository/fluxo_filter.h"

namespace {

// Checks buildWhereClause and parseSortCols by comparing the SQL text they return with text
// spelled out here, so no database is opened. A table of cases pairs a user, a filter and a mode
// with the conditions and bound arguments wanted, in exact order; a second test feeds hostile
// text, and a third runs sort requests through the parser. The live and deleted fragments come
// from fluxo_sql, so a change there carries into the expectations, whereas other SQL is written
// out and must be edited along with the builder.
const std::string kLive(fluxo_sql::kLive);
const std::string kDeleted(fluxo_sql::kDeleted);
// An entry with no box passes, and a box whose administrador is NULL counts as open. The cases
// expect this condition for ordinary users in both modes and never for the administrator.
const std::string kBoxes =
    "(f.codigocontas IS NULL OR f.codigocontas IN (SELECT codigocontas FROM contas WHERE administrador IS NULL OR "
    "administrador = 0))";

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};
// With an empty login the deleted-entry conditions are expected to bind "sistema" in its place,
// followed by the display name.
const SessionUser kUserNoLogin{3, "Joao", "", "usuario", "pt"};

// The type check does not stop the test, so a wrongly typed argument is reported and the rest are
// still compared.
std::vector<std::string> texts(const db::Params& args) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    EXPECT_TRUE(std::holds_alternative<std::string>(a)) << "every argument is bound as text";
    out.push_back(db::asText(a));
  }
  return out;
}

// Starts from a default filter and returns the changed copy, so a case states only the fields it
// sets and nothing leaks into the next one.
FiltrosFluxo with(auto change) {
  FiltrosFluxo f;
  change(f);
  return f;
}

struct WhereCase {
  const char* name;
  // True asks for the entries before PeriodoMovIni rather than those of the period. Without a real
  // calendar date there, the expected condition is 1 = 0, which matches no row.
  bool balance;
  SessionUser user;
  FiltrosFluxo filtros;
  std::vector<std::string> conditions;
  std::vector<std::string> args;
};

TEST(FluxoWhere, ConditionsAndArgumentsByModeProfileAndFilter) {
  const std::string ownDeleted = "(" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?))";
  // The outer parentheses matter once the conditions are joined with AND: without them the OR
  // would let live entries skip the box condition.
  const std::string liveOrOwn = "(" + kLive + " OR (" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?)))";
  const std::vector<WhereCase> cases = {
      {"admin, no filter", false, kAdmin, {}, {kLive}, {}},
      {"admin showing deleted: nothing at all", false, kAdmin, with([](auto& f) { f.MostrarExcluidos = true; }), {}, {}},
      {"user, no filter: live and boxes", false, kUser, {}, {kLive, kBoxes}, {}},
      {"admin, only deleted", false, kAdmin, with([](auto& f) { f.SomenteExcluidos = true; }), {kDeleted}, {}},
      {"only deleted wins over show deleted", false, kAdmin,
       with([](auto& f) { f.SomenteExcluidos = f.MostrarExcluidos = true; }), {kDeleted}, {}},
      {"user, only deleted: his own", false, kUser, with([](auto& f) { f.SomenteExcluidos = f.MostrarExcluidos = true; }),
       {ownDeleted, kBoxes}, {"maria", "Maria Silva"}},
      {"user showing deleted: live or his own", false, kUser, with([](auto& f) { f.MostrarExcluidos = true; }),
       {liveOrOwn, kBoxes}, {"maria", "Maria Silva"}},
      {"user without login matches sistema", false, kUserNoLogin, with([](auto& f) { f.MostrarExcluidos = true; }),
       {liveOrOwn, kBoxes}, {"sistema", "Joao"}},
      {"balance mode ignores the deletion flags", true, kUser,
       with([](auto& f) {
         // The flag would select deleted entries in normal mode, yet kLive is expected here. The
         // start date 2024-03-01 turns into an upper bound at the last second of the day before,
         // 2024-02-29 23:59:59.
         f.SomenteExcluidos = true;
         f.PeriodoMovIni = "2024-03-01";
       }),
       {kLive, kBoxes, "f.datamovimento <= ?"}, {"2024-02-29 23:59:59"}},
      {"texts, situation and lists in order", false, kAdmin,
       with([](auto& f) {
         // The underscore reaches the pattern unchanged, giving %5_0%, where LIKE reads it as any
         // single character.
         f.Documento = "5_0";
         f.Historico = "aluguel";
         // NOT LIKE on a NULL historico yields NULL and would drop the row, hence the added IS
         // NULL branch.
         f.HistoricoNotLike = true;
         f.Situacao = "baixados";
         // Each list element gets its own placeholder, so two boxes give IN (?,?) and the
         // arguments "2", "5".
         f.Caixas = {"2", "5"};
         f.PlanosContas = {"7"};
       }),
       {kLive, "f.numerodocumento LIKE ?", "(f.historico NOT LIKE ? OR f.historico IS NULL)", "f.confirmacao = 1",
        "f.codigocontas IN (?,?)", "f.codigoplanodecontas IN (?)"},
       {"%5_0%", "%aluguel%", "2", "5", "7"}},
      {"open entries include a NULL flag", false, kAdmin, with([](auto& f) { f.Situacao = "abertos"; }),
       {kLive, "(f.confirmacao = 0 OR f.confirmacao IS NULL)"}, {}},
      {"other situations add nothing", false, kAdmin, with([](auto& f) { f.Situacao = "todos"; }), {kLive}, {}},
      {"every date bound, unvalidated, in table order", false, kAdmin,
       with([](auto& f) {
         f.PeriodoAtuFim = "d8";
         // Normal mode passes month 13 through with a time appended; balance mode answers the same
         // text with 1 = 0.
         f.PeriodoMovIni = "2024-13-01";
         // The values d2 to d8 mark the position each field must take. Start bounds get 00:00:00
         // and end bounds 23:59:59, which keeps the whole last day in range.
         f.PeriodoMovFim = "d2";
         f.PeriodoCadIni = "d3";
         f.PeriodoCadFim = "d4";
         f.PeriodoOcoIni = "d5";
         f.PeriodoOcoFim = "d6";
         f.PeriodoAtuIni = "d7";
       }),
       {kLive, "f.datamovimento >= ?", "f.datamovimento <= ?", "f.datacadastro >= ?", "f.datacadastro <= ?",
        "f.dataocorrencia >= ?", "f.dataocorrencia <= ?", "f.dataatualizacao >= ?", "f.dataatualizacao <= ?"},
       {"2024-13-01 00:00:00", "d2 23:59:59", "d3 00:00:00", "d4 23:59:59", "d5 00:00:00", "d6 23:59:59",
        "d7 00:00:00", "d8 23:59:59"}},
      {"shortcuts in normal mode", false, kAdmin,
       with([](auto& f) { f.AtalhoHoje = f.AtalhoSemana = f.AtalhoMes = f.CadastradoHoje = true; }),
       {kLive, "DATE(f.datamovimento) = DATE('now')", "DATE(f.datamovimento) >= DATE('now', '-7 days')",
        "strftime('%Y-%m', f.datamovimento) = strftime('%Y-%m', 'now')", "DATE(f.datacadastro) = DATE('now')"},
       {}},
      {"balance mode: filters kept, other dates and shortcuts dropped", true, kAdmin,
       with([](auto& f) {
         f.Documento = "NF";
         f.Situacao = "abertos";
         // Of the dates set here only this one survives, as 2023-12-31 23:59:59, and its argument
         // comes before the box number because placeholders bind by position.
         f.PeriodoMovIni = "2024-01-01";
         f.PeriodoMovFim = "2024-12-31";
         f.PeriodoCadIni = "2024-01-01";
         f.AtalhoMes = true;
         f.Caixas = {"3"};
       }),
       {kLive, "f.numerodocumento LIKE ?", "(f.confirmacao = 0 OR f.confirmacao IS NULL)", "f.datamovimento <= ?",
        "f.codigocontas IN (?)"},
       {"%NF%", "2023-12-31 23:59:59", "3"}},
      {"balance mode without a start date", true, kAdmin, {}, {kLive, "1 = 0"}, {}},
      {"balance mode with a start date that is no date", true, kAdmin,
       with([](auto& f) { f.PeriodoMovIni = "2024-13-01"; }), {kLive, "1 = 0"}, {}},
      {"balance mode with February 30", true, kAdmin, with([](auto& f) { f.PeriodoMovIni = "2023-02-30"; }),
       {kLive, "1 = 0"}, {}},
      {"balance mode across a leap day", true, kAdmin, with([](auto& f) { f.PeriodoMovIni = "2024-03-01"; }),
       {kLive, "f.datamovimento <= ?"}, {"2024-02-29 23:59:59"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhereClause w = buildWhereClause(c.balance, c.filtros, c.user);
    EXPECT_EQ(w.Conditions, c.conditions);
    EXPECT_EQ(texts(w.Args), c.args);
    // An empty condition list must give an empty Joined, as in the case of the administrator
    // showing deleted entries.
    std::string joined;
    for (const auto& cond : c.conditions) joined += (joined.empty() ? "" : " AND ") + cond;
    EXPECT_EQ(w.Joined, joined);
    // Exactly one argument per placeholder.
    EXPECT_EQ(static_cast<std::size_t>(std::count(w.Joined.begin(), w.Joined.end(), '?')), w.Args.size());
  }
}

// Each hostile text may appear in Args but not in Joined. The search for 1=1 covers both the box
// and the date, and the builder's own comparisons cannot trigger it because they put spaces around
// the equals sign.
TEST(FluxoWhere, UserTextNeverBecomesSql) {
  FiltrosFluxo f;
  f.Documento = "'; DROP TABLE fluxo; --";
  f.Historico = "x' OR '1'='1";
  f.Caixas = {"1) OR (1=1"};
  f.PeriodoMovIni = "2024-01-01' OR 1=1 --";
  WhereClause w = buildWhereClause(false, f, kUser);
  EXPECT_EQ(w.Joined.find("DROP"), std::string::npos);
  EXPECT_EQ(w.Joined.find("'1'='1"), std::string::npos);
  EXPECT_EQ(w.Joined.find("1=1"), std::string::npos);
}

TEST(FluxoSort, ParsesOnlyKnownKeysAndDirections) {
  // Expected whenever no item of the request is accepted, including an empty request.
  const std::string kDefault = "f.datamovimento ASC, f.codigofluxo ASC";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", kDefault},
      {"f.valorentrada_desc,bogus_ASC,caixa_nome_ASC", "f.valorentrada DESC, c.descricao ASC, f.codigofluxo ASC"},
      {"f.historico", kDefault},
      {"cont_Asc", "p.Mnemonico ASC, f.codigofluxo ASC"},
      {"caixa_nome_DESC,f.codigofluxo_asc", "c.descricao DESC, f.codigofluxo ASC"},
      {"f.datamovimento_ASC,f.numerodocumento_DESC,f.historico_ASC,f.valorsaida_DESC,f.dataocorrencia_ASC",
       "f.datamovimento ASC, f.numerodocumento DESC, f.historico ASC, f.valorsaida DESC, f.dataocorrencia ASC, "
       "f.codigofluxo ASC"},
      {"f.confirmacao_DESC,f.usuario_ASC,f.datacadastro_DESC,f.dataatualizacao_ASC",
       "f.confirmacao DESC, f.usuario ASC, f.datacadastro DESC, f.dataatualizacao ASC, f.codigofluxo ASC"},
      {"F.VALORENTRADA_ASC", kDefault},              // keys are case-sensitive
      {"f.valorentrada_UP", kDefault},                // only ASC and DESC
      {"f.valorentrada ASC", kDefault},               // the direction follows an underscore
      {"_ASC,caixa_nome_,caixa__ASC", kDefault},
      {"f.codigofluxo_DESC;DROP TABLE fluxo_ASC", kDefault},
      {"c.descricao_ASC", kDefault},                  // a column name is not a key
      {"caixa_nome_ASC,caixa_nome_DESC", "c.descricao ASC, c.descricao DESC, f.codigofluxo ASC"},
      {",,f.usuario_DESC,", "f.usuario DESC, f.codigofluxo ASC"},
      {"f.codigofluxo_DESC,f.usuario_ASC", "f.codigofluxo DESC, f.usuario ASC"},  // the number already decides,
  };
  // Bad items are dropped singly: in the second case bogus_ASC vanishes while its neighbours stay
  // in the order requested. The entry number is appended as a final tie-break unless the request
  // already sorts by it, and a repeated key is kept twice.
  for (const auto& [request, order] : cases) EXPECT_EQ(parseSortCols(request), order) << request;
}

}  // namespace
