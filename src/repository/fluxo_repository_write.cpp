// The writes of the entry form. Every write stamps the acting login and the
// local time: that pair is the program's audit trail.
#include "core/clock.h"
#include "repository/fluxo_insert.h"
#include "repository/fluxo_repository.h"
#include "repository/transfer_pair.h"

namespace {

// Ordinary users may not write the entries of a box reserved to administrators.
std::string scopeCondition(BoxScope scope) {
  return scope == BoxScope::All ? ""
                                : " AND NOT EXISTS (SELECT 1 FROM contas WHERE contas.codigocontas = "
                                  "fluxo.codigocontas AND contas.administrador = 1)";
}

// Runs one UPDATE of an entry. An entry that no row matches (no such number,
// or in the open-boxes scope one the user may not see) is NotFound: a write
// that changed nothing is never reported as done.
Result<> updateEntry(db::Connection& conn, BoxScope scope, const std::string& sql, const db::Params& params) {
  auto changed = conn.execute(sql + scopeCondition(scope), params);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return fail(ErrorKind::NotFound, "lançamento não encontrado");
  return {};
}

// Each flag write acts on the entry, then on the other side of its transfer
// (followSet, stamped alike), in one transaction: a pair is never left half
// cleared or half deleted.
Result<> flagWrite(db::Database& database, BoxScope scope, std::int64_t codigoFluxo, const std::string& sql,
                   const db::Params& params, const std::string& followSet, const db::Params& followParams,
                   const std::string& login, const std::string& now) {
  return database.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      if (auto r = updateEntry(conn, scope, sql, params); !r) return r;
      return transfer_pair::follow(conn, scope, codigoFluxo, followSet, followParams, login, now);
    });
  });
}

using fluxo_insert::refuseReservedBox;
using fluxo_insert::withMidnight;

}  // namespace

Result<> FluxoRepository::SaveFluxo(Fluxo& f, const std::string& login, BoxScope scope, bool keepObservacao) {
  const std::string now = clock_text::now();
  f.DataMovimento = f.DataMovimento.empty() ? clock_text::today() + " 00:00:00" : withMidnight(f.DataMovimento);
  f.DataOcorrencia = f.DataOcorrencia.empty() ? f.DataMovimento : withMidnight(f.DataOcorrencia);

  if (f.CodigoFluxo > 0) {
    // conta, datacadastro, datainclusao and excluido belong to the entry's
    // history and are never rewritten by an edit.
    db::Value observacao = keepObservacao ? db::Value(nullptr) : db::Value(f.Observacao);
    return db_.withConnection([&](db::Connection& conn) {
      return db::inTransaction(conn, [&]() -> Result<> {
        // The entry must be one the user may see before its new box is
        // judged; a refusal of the box rolls the update back.
        if (auto r = updateEntry(
            conn, scope,
            "UPDATE fluxo SET codigocontas = ?, datamovimento = ?, numerodocumento = ?, historico = ?, "
            "codigoplanodecontas = ?, valorentrada = ?, valorsaida = ?, dataocorrencia = ?, confirmacao = ?, "
            "observacao = COALESCE(?, observacao), usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
            {f.CodigoContas, f.DataMovimento, f.NumeroDocumento, f.Historico, f.CodigoPlanoContas, f.ValorEntrada,
             f.ValorSaida, f.DataOcorrencia, f.Confirmacao, observacao, login, now, f.CodigoFluxo});
            !r)
          return r;
        if (auto r = refuseReservedBox(conn, scope, f.CodigoContas); !r) return r;
        return transfer_pair::followEdit(conn, scope, f, login, now);
      });
    });
  }

  // BEGIN IMMEDIATE takes the write lock before MAX is read, so two inserts
  // can never compute the same number.
  return db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      if (auto r = refuseReservedBox(conn, scope, f.CodigoContas); !r) return r;
      f.CodigoFluxo = fluxo_insert::nextNumber(conn);
      return fluxo_insert::insert(conn, f, login, now);
    });
  });
}

Result<> FluxoRepository::ToggleConfirmacao(std::int64_t codigoFluxo, const std::string& login, BoxScope scope) {
  const std::string now = clock_text::now();
  return flagWrite(db_, scope, codigoFluxo,
                   "UPDATE fluxo SET confirmacao = CASE WHEN confirmacao = 1 THEN 0 ELSE 1 END, usuario = ?, "
                   "dataatualizacao = ? WHERE codigofluxo = ?",
                   {login, now, codigoFluxo}, "confirmacao = (SELECT confirmacao FROM fluxo WHERE codigofluxo = ?)",
                   {codigoFluxo}, login, now);
}

Result<> FluxoRepository::SetConfirmacao(std::int64_t codigoFluxo, std::int64_t valor, const std::string& login,
                                         BoxScope scope) {
  const std::string now = clock_text::now();
  return flagWrite(db_, scope, codigoFluxo,
                   "UPDATE fluxo SET confirmacao = ?, usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
                   {valor, login, now, codigoFluxo}, "confirmacao = ?", {valor}, login, now);
}

Result<> FluxoRepository::DeleteFluxo(std::int64_t codigoFluxo, const std::string& login, BoxScope scope) {
  const std::string now = clock_text::now();
  return flagWrite(db_, scope, codigoFluxo,
                   "UPDATE fluxo SET excluido = '1', usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
                   {login, now, codigoFluxo}, "excluido = '1'", {}, login, now);
}

Result<> FluxoRepository::RestoreFluxo(std::int64_t codigoFluxo, const SessionUser& user) {
  const std::string now = clock_text::now();
  std::string sql = "UPDATE fluxo SET excluido = '0', usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?";
  db::Params params{user.Usuario, now, codigoFluxo};
  if (!user.isAdmin()) {
    // Exactly the deleted entries the ledger shows this user: his own, in
    // the boxes his ledger lists.
    sql += " AND " + ownEntriesCondition("usuario") + " AND " + openBoxCondition("codigocontas");
    for (auto& a : ownEntriesArgs(user)) params.push_back(std::move(a));
  }
  // The partner was deleted with this side, under the same stamp.
  return flagWrite(db_, boxScopeOf(user), codigoFluxo, sql, params, "excluido = '0'", {}, user.Usuario, now);
}
