// Writes of several entries at once: a transfer's two sides and an
// installment plan. Each is one BEGIN IMMEDIATE transaction, so the numbers
// are drawn by one writer and a failure leaves nothing behind.
#include "core/clock.h"
#include "repository/fluxo_insert.h"
#include "repository/fluxo_repository.h"

namespace {

// A missing box is told apart from a reserved one by checking existence first. Running on the
// transaction's own connection keeps both answers valid until the insert commits.
Result<> requireBox(db::Connection& conn, BoxScope scope, std::int64_t codigoContas) {
  auto exists = conn.scalar("SELECT 1 FROM contas WHERE codigocontas = ?", {codigoContas});
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return fail(ErrorKind::NotFound, "caixa não encontrado");
  return fluxo_insert::refuseReservedBox(conn, scope, codigoContas);
}

}  // namespace

Result<std::int64_t> FluxoRepository::SaveTransferencia(const Transferencia& t, const std::string& login,
                                                        BoxScope scope) {
  if (t.CaixaOrigem == t.CaixaDestino) return fail(ErrorKind::Conflict, "transferência para o mesmo caixa");
  // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
  if (!(t.Valor > 0)) return fail(ErrorKind::Conflict, "transferência sem valor");
  const std::string now = clock_text::now();
  const std::string date = fluxo_insert::withMidnight(t.Data.empty() ? clock_text::today() : t.Data);
  std::int64_t numero = 0;
  auto r = db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      // Both boxes are checked before a number is drawn or a row written.
      for (std::int64_t box : {t.CaixaOrigem, t.CaixaDestino})
        if (auto ok = requireBox(conn, scope, box); !ok) return ok;
      numero = fluxo_insert::nextNumber(conn);
      // With next number 10, moving 50 from box 1 to box 2 writes entry 10 (box 1, ValorSaida 50)
      // and entry 11 (box 2, ValorEntrada 50).
      Fluxo out{.CodigoFluxo = numero, .CodigoContas = t.CaixaOrigem, .DataMovimento = date,
                .NumeroDocumento = t.Documento, .Historico = t.Historico, .CodigoPlanoContas = t.CodigoPlanoContas,
                .ValorEntrada = 0, .ValorSaida = t.Valor, .DataOcorrencia = date, .Confirmacao = t.Confirmacao};
      Fluxo in = out;
      in.CodigoFluxo = numero + 1;
      in.CodigoContas = t.CaixaDestino;
      in.ValorEntrada = t.Valor;
      in.ValorSaida = 0;
      // Both sides pass the money-out number as the last argument, which installments omit.
      if (auto w = fluxo_insert::insert(conn, out, login, now, numero); !w) return w;
      return fluxo_insert::insert(conn, in, login, now, numero);
    });
  });
  if (!r) return std::unexpected(r.error());
  return numero;
}

Result<> FluxoRepository::SaveParcelas(std::vector<Fluxo>& parcelas, const std::string& login, BoxScope scope) {
  if (parcelas.empty()) return fail(ErrorKind::Conflict, "nenhuma parcela");
  const std::string now = clock_text::now();
  return db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      std::int64_t numero = 0;
      // Entries are changed in place, so the caller sees their numbers; after a rollback those
      // numbers belong to no stored row.
      for (Fluxo& f : parcelas) {
        // Each entry may name its own box, so a refusal at the third also undoes the first two.
        if (auto ok = requireBox(conn, scope, f.CodigoContas); !ok) return ok;
        f.DataMovimento = fluxo_insert::withMidnight(f.DataMovimento);
        f.DataOcorrencia = fluxo_insert::withMidnight(f.DataOcorrencia);
        // Only the first number is looked up; the write lock keeps the following ones free, so
        // three entries starting at 40 get 40, 41 and 42.
        f.CodigoFluxo = numero == 0 ? fluxo_insert::nextNumber(conn) : numero + 1;
        numero = f.CodigoFluxo;
        if (auto w = fluxo_insert::insert(conn, f, login, now); !w) return w;
      }
      return {};
    });
  });
}
