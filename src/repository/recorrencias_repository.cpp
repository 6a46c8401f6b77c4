/*
 * Keeps the schedules of recurring entries and writes the ledger entries they fall due. Gerar
 * reads the horizon, works out each active schedule's dates, drops those datasGeradas finds
 * recorded, and hands the rest to escrever, which commits one schedule at a time. The table
 * recorrencias_geradas is the memory shared by these runs: a date listed there is not written
 * again. Methods that take a user or scope put scopeCondition into their SQL, so a schedule out of
 * reach looks the same as one that does not exist.
 */
#include "repository/recorrencias_repository.h"

#include <set>

#include "core/clock.h"
#include "ledger/recorrencia_datas.h"
#include "repository/fluxo_filter.h"

namespace {

using namespace std::chrono;

// Horizonte and DefinirHorizonte must use the same key, or a saved horizon would not be read back.
constexpr const char* kChaveHorizonte = "recorrencias_horizonte_dias";

// Left joins keep a schedule whose box or category is gone, with an empty name; Gerar tests
// c.codigocontas to leave out those without a box. Callers append their own WHERE, so the text
// ends after the joins, and the column order is what readRow counts on.
constexpr const char* kSelect =
    "SELECT r.codigorecorrencia, r.historico, COALESCE(r.numerodocumento, ''), r.codigocontas, "
    "r.codigoplanodecontas, r.valor, r.tipo, r.periodicidade, COALESCE(r.dia, 0), COALESCE(r.intervalo, 0), "
    "r.inicio, COALESCE(r.fim, ''), r.pausada, COALESCE(r.usuario, ''), COALESCE(r.datacadastro, ''), "
    "COALESCE(r.dataatualizacao, ''), COALESCE(c.descricao, ''), COALESCE(p.Descricao, '') FROM recorrencias r "
    "LEFT JOIN contas c ON c.codigocontas = r.codigocontas "
    "LEFT JOIN planodecontas p ON p.CodigoPlanoDeContas = r.codigoplanodecontas";

// Reads by position in kSelect. A Dia or Intervalo of 0 stands for NULL, the reverse of what
// positiveOrNull stores.
Recorrencia readRow(db::Statement& st) {
  Recorrencia r;
  r.CodigoRecorrencia = st.getInt(0);
  r.Historico = st.getText(1);
  r.NumeroDocumento = st.getText(2);
  r.CodigoContas = st.getInt(3);
  r.CodigoPlanoContas = st.getInt(4);
  r.Valor = st.getDouble(5);
  r.Tipo = st.getText(6);
  r.Periodicidade = st.getText(7);
  r.Dia = st.getInt(8);
  r.Intervalo = st.getInt(9);
  r.Inicio = st.getText(10);
  r.Fim = st.getText(11);
  r.Pausada = st.getInt(12) == 1;
  r.Usuario = st.getText(13);
  r.DataCadastro = st.getText(14);
  r.DataAtualizacao = st.getText(15);
  r.CaixaNome = st.getText(16);
  r.DescricaoPlano = st.getText(17);
  return r;
}

// The schedules within scope: ordinary users reach none of a reserved box.
std::string scopeCondition(BoxScope scope, const char* column) {
  // The neutral "1 = 1" lets callers join the condition after WHERE or AND in both cases. The
  // column name becomes part of the SQL text, so it must be a literal from the code, not input.
  return scope == BoxScope::All ? "1 = 1" : openBoxCondition(column);
}

// Called inside Salvar's transaction, so the check and the write that relies on it belong
// together. The box tested is the one the schedule is about to have, not the one stored.
Result<> checkReferences(db::Connection& conn, const Recorrencia& r, BoxScope scope) {
  auto box = conn.scalar("SELECT 1 FROM contas WHERE codigocontas = ? AND " +
                             scopeCondition(scope, "contas.codigocontas"),
                         {r.CodigoContas});
  if (!box) return std::unexpected(box.error());
  if (!*box) return fail(ErrorKind::InvalidInput, "caixa inexistente ou reservado aos administradores");
  auto plano = conn.scalar("SELECT 1 FROM planodecontas WHERE CodigoPlanoDeContas = ?", {r.CodigoPlanoContas});
  if (!plano) return std::unexpected(plano.error());
  if (!*plano) return fail(ErrorKind::InvalidInput, "plano de contas inexistente");
  return {};
}

// An empty text is stored as NULL, and kSelect turns it back into "" on reading.
db::Value orNull(const std::string& text) { return text.empty() ? db::Value(nullptr) : db::Value(text); }
db::Value positiveOrNull(std::int64_t n) { return n > 0 ? db::Value(n) : db::Value(nullptr); }

// The dates of one schedule already written.
Result<std::set<std::string>> datasGeradas(db::Connection& conn, std::int64_t codigo) {
  // Gerar compares these with the computed dates as plain texts. That works because escrever
  // records the very strings it was given, so both must keep one format.
  std::set<std::string> out;
  auto q = conn.query("SELECT data FROM recorrencias_geradas WHERE codigorecorrencia = ?", {codigo},
                      [&](db::Statement& st) {
                        out.insert(st.getText(0));
                        return true;
                      });
  if (!q) return std::unexpected(q.error());
  return out;
}

// Writes the entries of the given dates in one transaction, each with its
// record of the date; a date another run recorded meanwhile is skipped.
Result<std::int64_t> escrever(db::Connection& conn, const Recorrencia& r, const std::vector<std::string>& datas) {
  std::int64_t escritos = 0;
  auto t = db::inTransaction(conn, [&]() -> Result<> {
    auto max = conn.scalar("SELECT COALESCE(MAX(codigofluxo), 0) + 1 FROM fluxo");
    if (!max) return std::unexpected(max.error());
    // Entry numbers continue from the highest in the ledger: 41 gives 42, and an empty table gives
    // 1. The lower bound of 1 also keeps numbers positive if only negative ones are stored.
    std::int64_t next = *max ? std::max<std::int64_t>(1, db::asInt(**max)) : 1;
    // Both statements are prepared once and reused for each date of the loop.
    auto marca = conn.prepare(
        "INSERT OR IGNORE INTO recorrencias_geradas (codigorecorrencia, data, codigofluxo) VALUES (?, ?, ?)");
    if (!marca) return std::unexpected(marca.error());
    auto insere = conn.prepare(
        "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
        "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, "
        "usuario, dataatualizacao, datainclusao, excluido, conta) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '', ?, ?, ?, 'N', '')");
    if (!insere) return std::unexpected(insere.error());
    // Taken once, so all entries of this call carry the same registration time.
    const std::string agora = clock_text::now();
    // Any type other than "E" counts as an expense. With a value of 150, "E" writes 150 as income
    // and 0 as expense; otherwise the two are swapped.
    const bool entrada = r.Tipo == "E";
    for (const auto& data : datas) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      if (auto b = marca->reset(); !b) return b;
      if (auto b = marca->bind({r.CodigoRecorrencia, data, next}); !b) return b;
      if (auto s = marca->step(); !s) return std::unexpected(s.error());
      // An ignored insert changes 0 rows, so the date was already recorded and gets no entry; next
      // is not advanced, which leaves no gap. This must be read before insere runs, since it
      // reports on the connection's latest insert.
      if (sqlite3_changes(conn.raw()) != 1) continue;
      // Movement and occurrence dates share this text, with a midnight time in the ledger's date
      // and time format.
      const std::string quando = data + " 00:00:00";
      if (auto b = insere->reset(); !b) return b;
      if (auto b = insere->bind({next, r.CodigoContas, quando, r.NumeroDocumento, r.Historico, r.CodigoPlanoContas,
                                 entrada ? r.Valor : 0.0, entrada ? 0.0 : r.Valor, quando, agora,
                                 std::string(kLoginRecorrencia), agora, agora});
          !b)
        return b;
      if (auto s = insere->step(); !s) return std::unexpected(s.error());
      // Moves on only after the entry is in, so the number recorded beside the date is the one the
      // entry received.
      ++next;
      ++escritos;
    }
    return {};
  });
  if (!t) return std::unexpected(t.error());
  return escritos;
}

}  // namespace

year_month_day hojeLocal() {
  // If the local date can't be parsed, the system clock's UTC day is used, which may differ from
  // the local day around midnight.
  return recorrencia_datas::parseDate(clock_text::today()).value_or(year_month_day{floor<days>(system_clock::now())});
}

Result<std::vector<Recorrencia>> RecorrenciasRepository::Listar(const SessionUser& user) {
  return db_.withConnection([&](db::Connection& conn) -> Result<std::vector<Recorrencia>> {
    std::vector<Recorrencia> out;
    // NOCASE ignores case for ASCII letters only; schedules with the same description follow their
    // number, so the order is stable.
    auto q = conn.query(std::string(kSelect) + " WHERE " + scopeCondition(boxScopeOf(user), "r.codigocontas") +
                            " ORDER BY r.historico COLLATE NOCASE, r.codigorecorrencia",
                        {}, [&](db::Statement& st) {
                          out.push_back(readRow(st));
                          return true;
                        });
    if (!q) return std::unexpected(q.error());
    return out;
  });
}

Result<> RecorrenciasRepository::Salvar(Recorrencia& r, const std::string& login, BoxScope scope) {
  const std::string agora = clock_text::now();
  const bool mensal = r.Periodicidade == "M";
  return db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      if (auto ok = checkReferences(conn, r, scope); !ok) return ok;
      // These 14 values match the first 14 placeholders of both statements below; each branch then
      // appends its last one. A monthly schedule keeps Dia and clears Intervalo, any other does
      // the reverse, so a leftover from a changed periodicity is not stored.
      db::Params valores{r.Historico, orNull(r.NumeroDocumento), r.CodigoContas, r.CodigoPlanoContas, r.Valor,
                         r.Tipo, r.Periodicidade, mensal ? positiveOrNull(r.Dia) : db::Value(nullptr),
                         mensal ? db::Value(nullptr) : positiveOrNull(r.Intervalo), r.Inicio, orNull(r.Fim),
                         std::int64_t{r.Pausada ? 1 : 0}, login, agora};
      if (r.CodigoRecorrencia > 0) {
        valores.push_back(r.CodigoRecorrencia);
        auto n = conn.execute(
            "UPDATE recorrencias SET historico = ?, numerodocumento = ?, codigocontas = ?, codigoplanodecontas = ?, "
            "valor = ?, tipo = ?, periodicidade = ?, dia = ?, intervalo = ?, inicio = ?, fim = ?, pausada = ?, "
            "usuario = ?, dataatualizacao = ? WHERE codigorecorrencia = ? AND " +
                scopeCondition(scope, "recorrencias.codigocontas"),
            valores);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return fail(ErrorKind::NotFound, "recorrência não encontrada");
        return {};
      }
      // A new row has its registration date equal to its update date; the update branch leaves the
      // registration date alone.
      valores.push_back(agora);
      auto n = conn.execute(
          "INSERT INTO recorrencias (historico, numerodocumento, codigocontas, codigoplanodecontas, valor, tipo, "
          "periodicidade, dia, intervalo, inicio, fim, pausada, usuario, dataatualizacao, datacadastro) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          valores);
      if (!n) return std::unexpected(n.error());
      // Must be read on this same connection, before any other insert.
      r.CodigoRecorrencia = conn.lastInsertId();
      return {};
    });
  });
}

Result<> RecorrenciasRepository::DefinirPausada(std::int64_t codigo, bool pausada, const std::string& login,
                                                BoxScope scope) {
  return db_.withConnection([&](db::Connection& conn) -> Result<> {
    // Pausing only sets the flag that Gerar filters on. Since Gerar counts from the schedule's
    // start, dates that passed during a pause are written once it is active again.
    auto n = conn.execute("UPDATE recorrencias SET pausada = ?, usuario = ?, dataatualizacao = ? "
                          "WHERE codigorecorrencia = ? AND " +
                              scopeCondition(scope, "recorrencias.codigocontas"),
                          {std::int64_t{pausada ? 1 : 0}, login, clock_text::now(), codigo});
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return fail(ErrorKind::NotFound, "recorrência não encontrada");
    return {};
  });
}

Result<> RecorrenciasRepository::Excluir(std::int64_t codigo, BoxScope scope) {
  return db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      // The scope is checked by this delete, so it comes first: with no row removed, the method
      // returns before touching the record of dates.
      auto n = conn.execute("DELETE FROM recorrencias WHERE codigorecorrencia = ? AND " +
                                scopeCondition(scope, "recorrencias.codigocontas"),
                            {codigo});
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return fail(ErrorKind::NotFound, "recorrência não encontrada");
      // The schedule's number is never given again (AUTOINCREMENT), so its
      // record of written dates has nothing left to guard.
      if (auto d = conn.execute("DELETE FROM recorrencias_geradas WHERE codigorecorrencia = ?", {codigo}); !d)
        return std::unexpected(d.error());
      return {};
    });
  });
}

Result<std::int64_t> RecorrenciasRepository::Horizonte() {
  return db_.withConnection([&](db::Connection& conn) -> Result<std::int64_t> {
    auto v = conn.scalar("SELECT valor FROM configuracoes WHERE chave = ?", {std::string(kChaveHorizonte)});
    if (!v) return std::unexpected(v.error());
    // Only a missing setting takes the default; a stored 0 is kept and means no days ahead.
    if (!*v) return kHorizontePadrao;
    std::int64_t dias = db::asInt(**v);
    // A stored value out of bounds (edited by hand) reads as the nearest bound.
    return std::clamp<std::int64_t>(dias, 0, kHorizonteMaximo);
  });
}

Result<> RecorrenciasRepository::DefinirHorizonte(std::int64_t dias) {
  // Both bounds are allowed: 0 and 3660 pass, 3661 is refused rather than clamped as on reading.
  if (dias < 0 || dias > kHorizonteMaximo) return fail(ErrorKind::InvalidInput, "horizonte fora dos limites");
  // Inserts the setting the first time and overwrites it afterwards. The number is stored as text,
  // which Horizonte converts back.
  return db_.run(
      "INSERT INTO configuracoes (chave, valor, atualizado_em) VALUES (?, ?, CURRENT_TIMESTAMP) "
      "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor, atualizado_em = excluded.atualizado_em",
      {std::string(kChaveHorizonte), std::to_string(dias)});
}

Result<GeracaoRecorrencias> RecorrenciasRepository::Gerar(year_month_day hoje) {
  // Read before withConnection, because Horizonte takes a connection of its own and would
  // otherwise need a second one while the first is held.
  auto horizonte = Horizonte();
  if (!horizonte) return std::unexpected(horizonte.error());
  // The sum is made on a day count, so month lengths and leap years come out right: 60 days after
  // 1 March is 30 April.
  const year_month_day ate{sys_days{hoje} + days{*horizonte}};
  return db_.withConnection([&](db::Connection& conn) -> Result<GeracaoRecorrencias> {
    // The list is read in full first, so no query is still open on the connection when escrever
    // starts its transactions.
    std::vector<Recorrencia> ativas;
    // A schedule whose box has since gone writes nothing until it names one.
    auto q = conn.query(std::string(kSelect) + " WHERE r.pausada = 0 AND c.codigocontas IS NOT NULL "
                                               "ORDER BY r.codigorecorrencia",
                        {}, [&](db::Statement& st) {
                          ativas.push_back(readRow(st));
                          return true;
                        });
    if (!q) return std::unexpected(q.error());
    GeracaoRecorrencias total;
    std::optional<Error> primeiroErro;
    for (const auto& r : ativas) {
      auto devidas = recorrencia_datas::vencimentos(r, ate);
      if (devidas.empty()) continue;
      auto feitas = datasGeradas(conn, r.CodigoRecorrencia);
      if (!feitas) {
        if (!primeiroErro) primeiroErro = feitas.error();
        continue;
      }
      // Five due dates with three recorded leave two to write. This spares needless inserts; the
      // INSERT OR IGNORE in escrever still decides if another run gets there first.
      std::erase_if(devidas, [&](const std::string& d) { return feitas->contains(d); });
      if (devidas.empty()) continue;
      auto escritos = escrever(conn, r, devidas);
      // Only this schedule's transaction is lost; the first error is kept for the end and later
      // ones are dropped.
      if (!escritos) {
        if (!primeiroErro) primeiroErro = escritos.error();
        continue;
      }
      total.Lancamentos += *escritos;
      // Zero is possible when another run recorded all the dates in between, and such a schedule
      // is not counted.
      if (*escritos > 0) ++total.Recorrencias;
    }
    // The error takes the place of the totals, yet the entries of the other schedules stay
    // committed. Calling again is harmless to them, as their dates are recorded, and retries what
    // failed.
    if (primeiroErro) return wrap("erro ao gerar lançamentos recorrentes", *primeiroErro);
    return total;
  });
}
