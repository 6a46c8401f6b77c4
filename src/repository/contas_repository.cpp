#include "repository/contas_repository.h"

namespace {

// An entry blocks the removal of its box or category unless its marker says
// deleted; an unknown marker (an import can leave one until the next start)
// counts as live, so no entry that the ledger may still show loses its box.
constexpr const char* kEntradaViva = "(excluido IS NULL OR NOT (excluido = 1 OR excluido = '1' OR excluido = 'S'))";

// Flags are true only for a stored 1.
bool storedTrue(const db::Value& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i == 1;
  if (auto* d = std::get_if<double>(&v)) return *d == 1.0;
  return false;
}

std::int64_t flag(bool b) { return b ? 1 : 0; }

}  // namespace

Result<std::vector<Conta>> ContasRepository::listContas(bool todas) {
  static const std::string kTodas =
      "SELECT codigocontas, descricao, COALESCE(administrador, 0) FROM contas ORDER BY codigocontas ASC";
  static const std::string kAbertas =
      "SELECT codigocontas, descricao, COALESCE(administrador, 0) FROM contas "
      "WHERE administrador IS NULL OR administrador = 0 ORDER BY codigocontas ASC";
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  std::vector<Conta> out;
  auto r = (*lease)->query(todas ? kTodas : kAbertas, {}, [&](db::Statement& st) {
    out.push_back(Conta{st.getInt(0), st.getText(1), storedTrue(st.get(2))});
    return true;
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<std::vector<Conta>> ContasRepository::GetCaixas(std::optional<bool> administrador) {
  return listContas(administrador.value_or(false));
}

Result<std::vector<Conta>> ContasRepository::GetTodasContas(std::optional<bool> administrador) {
  return listContas(administrador.value_or(true));
}

Result<bool> ContasRepository::ContaSomenteAdministrador(std::int64_t codigo) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  auto n = (*lease)->scalar(
      "SELECT COUNT(*) FROM contas WHERE codigocontas = ? AND NOT (administrador IS NULL OR administrador = 0)",
      {codigo});
  if (!n) return std::unexpected(n.error());
  return *n && db::asInt(**n) > 0;
}

Result<> ContasRepository::SaveConta(const Conta& conta) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  Result<std::int64_t> r;
  if (conta.CodigoContas < 1) {
    r = (*lease)->execute("INSERT INTO contas (descricao, administrador) VALUES (?, ?)",
                          {conta.Descricao, flag(conta.Administrador)});
  } else {
    r = (*lease)->execute("UPDATE contas SET descricao = ?, administrador = ? WHERE codigocontas = ?",
                          {conta.Descricao, flag(conta.Administrador), conta.CodigoContas});
  }
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<> ContasRepository::deleteUnused(const std::string& countSql, const std::string& deleteSql,
                                        std::int64_t codigo, const char* refusal) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  auto n = (*lease)->scalar(countSql, {codigo});
  if (!n) return std::unexpected(n.error());
  if (*n && db::asInt(**n) > 0) return fail(refusal);
  auto d = (*lease)->execute(deleteSql, {codigo});
  if (!d) return std::unexpected(d.error());
  return {};
}

Result<> ContasRepository::DeleteConta(std::int64_t codigo) {
  return deleteUnused(std::string("SELECT COUNT(*) FROM fluxo WHERE codigocontas = ? AND ") + kEntradaViva,
                      "DELETE FROM contas WHERE codigocontas = ?", codigo, kContaEmUso);
}

Result<std::vector<PlanoDeContas>> ContasRepository::GetPlanos() {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  std::vector<PlanoDeContas> out;
  auto r = (*lease)->query(
      "SELECT CodigoPlanoDeContas, COALESCE(Descricao, ''), COALESCE(Mnemonico, ''), COALESCE(mostrar, 0), "
      "COALESCE(Tipo, 'R'), COALESCE(CorFundo, '#ffffff'), COALESCE(Administrador, 0) "
      "FROM planodecontas ORDER BY Descricao ASC",
      {}, [&](db::Statement& st) {
        out.push_back(PlanoDeContas{st.getInt(0), st.getText(1), st.getText(2), storedTrue(st.get(3)),
                                    st.getText(4), st.getText(5), storedTrue(st.get(6))});
        return true;
      });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<> ContasRepository::SavePlano(const PlanoDeContas& plano) {
  std::string cor = plano.CorFundo.empty() ? "#ffffff" : plano.CorFundo;
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  Result<std::int64_t> r;
  if (plano.CodigoPlanoDeContas < 1) {
    r = (*lease)->execute(
        "INSERT INTO planodecontas (Descricao, Mnemonico, Tipo, Administrador, mostrar, CorFundo) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {plano.Descricao, plano.Mnemonico, plano.Tipo, flag(plano.Administrador), flag(plano.Mostrar), cor});
  } else {
    r = (*lease)->execute(
        "UPDATE planodecontas SET Descricao = ?, Mnemonico = ?, Tipo = ?, Administrador = ?, mostrar = ?, "
        "CorFundo = ? WHERE CodigoPlanoDeContas = ?",
        {plano.Descricao, plano.Mnemonico, plano.Tipo, flag(plano.Administrador), flag(plano.Mostrar), cor,
         plano.CodigoPlanoDeContas});
  }
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<> ContasRepository::DeletePlano(std::int64_t codigo) {
  return deleteUnused(std::string("SELECT COUNT(*) FROM fluxo WHERE codigoplanodecontas = ? AND ") + kEntradaViva,
                      "DELETE FROM planodecontas WHERE CodigoPlanoDeContas = ?", codigo, kPlanoEmUso);
}
