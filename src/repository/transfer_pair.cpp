/*
 * Finds the partner of a transfer entry and repeats a change on it. follow and followEdit both
 * start with find, which also refuses partners outside the caller's scope, and both write through
 * updateOther. Everything runs on the connection passed in, so the two sides stand or fall
 * together only if the caller has a transaction open on it.
 */
#include "repository/transfer_pair.h"

namespace transfer_pair {

namespace {

Result<> updateOther(db::Connection& conn, const OtherSide& other, const std::string& set, db::Params params,
                     const std::string& login, const std::string& now) {
  // The stamp and the code go last to match the placeholders after set, so params must hold
  // exactly one value for each placeholder in set.
  params.insert(params.end(), {login, now, other.Codigo});
  auto changed = conn.execute("UPDATE fluxo SET " + set + ", usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
                              params);
  if (!changed) return std::unexpected(changed.error());
  return {};
}

}  // namespace

Result<std::optional<OtherSide>> find(db::Connection& conn, BoxScope scope, std::int64_t codigoFluxo) {
  std::optional<OtherSide> out;
  bool reserved = false;
  // Both sides carry the same transfer number, which is the code of the money-out entry. With
  // entries 40 and 41 both numbered 40, asking for 41 gives {40, true} and asking for 40 gives
  // {41, false}.
  auto r = conn.query(
      "SELECT o.codigofluxo, o.codigofluxo = o.codigotransferencia, EXISTS (SELECT 1 FROM contas WHERE "
      "contas.codigocontas = o.codigocontas AND contas.administrador = 1) FROM fluxo f JOIN fluxo o ON "
      "o.codigotransferencia = f.codigotransferencia AND o.codigofluxo <> f.codigofluxo WHERE f.codigofluxo = ? "
      "AND f.codigotransferencia IS NOT NULL",
      {codigoFluxo}, [&](db::Statement& st) {
        out = OtherSide{st.getInt(0), st.getInt(1) != 0};
        reserved = st.getInt(2) != 0;
        return false;
      });
  if (!r) return std::unexpected(r.error());
  if (out && reserved && scope != BoxScope::All)
    return fail(ErrorKind::InvalidInput, "a outra parte da transferência está num caixa reservado");
  return out;
}

Result<> follow(db::Connection& conn, BoxScope scope, std::int64_t codigoFluxo, const std::string& set,
                db::Params params, const std::string& login, const std::string& now) {
  auto other = find(conn, scope, codigoFluxo);
  if (!other) return std::unexpected(other.error());
  // Having no partner is a success with nothing to write.
  if (!*other) return {};
  return updateOther(conn, **other, set, std::move(params), login, now);
}

Result<> followEdit(db::Connection& conn, BoxScope scope, const Fluxo& f, const std::string& login,
                    const std::string& now) {
  auto other = find(conn, scope, f.CodigoFluxo);
  if (!other) return std::unexpected(other.error());
  if (!*other) return {};
  // The edited side is money out exactly when its partner is not.
  const bool editedOut = !(*other)->MoneyOut;
  const double amount = editedOut ? f.ValorSaida : f.ValorEntrada;
  const double wrongSide = editedOut ? f.ValorEntrada : f.ValorSaida;
  // Written as a negation so that a NaN amount is refused as well.
  if (!(amount > 0) || wrongSide != 0)
    return fail(ErrorKind::Conflict, "o valor de uma transferência fica do lado de cada caixa");
  // The amount changes column on the way: an edited expense of 200 gives the partner an income of
  // 200 and an expense of 0.
  return updateOther(conn, **other,
                     "datamovimento = ?, dataocorrencia = ?, numerodocumento = ?, historico = ?, "
                     "codigoplanodecontas = ?, valorentrada = ?, valorsaida = ?, confirmacao = ?",
                     {f.DataMovimento, f.DataOcorrencia, f.NumeroDocumento, f.Historico, f.CodigoPlanoContas,
                      editedOut ? amount : 0.0, editedOut ? 0.0 : amount, f.Confirmacao},
                     login, now);
}

}  // namespace transfer_pair
