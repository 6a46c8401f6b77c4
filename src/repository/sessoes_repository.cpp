/*
 * Judges a session by two records: the generation number on the user's row and the table of ended
 * session ids. Encerrar writes to one or the other, and Aberta reads both in a single statement.
 */
#include "repository/sessoes_repository.h"

#include "core/random_token.h"

Result<std::int64_t> SessoesRepository::Geracao(std::int64_t usuarioId) {
  return db_.withConnection([&](db::Connection& conn) -> Result<std::int64_t> {
    auto v = conn.scalar("SELECT COALESCE(sessao_geracao, 0) FROM usuarios WHERE id = ?", {usuarioId});
    if (!v) return std::unexpected(v.error());
    // A failed query was handled above; an empty value here means no such user.
    if (!*v) return fail(ErrorKind::NotFound, "usuário não encontrado");
    return db::asInt(**v);
  });
}

Result<bool> SessoesRepository::Aberta(const SessionUser& user) {
  return db_.withConnection([&](db::Connection& conn) -> Result<bool> {
    auto v = conn.scalar(
        "SELECT COALESCE(sessao_geracao, 0) = ? AND NOT EXISTS "
        "(SELECT 1 FROM sessoes_encerradas WHERE sessao = ? AND ? <> '') FROM usuarios WHERE id = ?",
        {user.Geracao, user.Sessao, user.Sessao, user.ID});
    if (!v) return std::unexpected(v.error());
    // No row means the user is gone, which counts as closed.
    return *v && db::asInt(**v) == 1;
  });
}

Result<> SessoesRepository::Encerrar(const SessionUser& user) {
  if (user.Sessao.empty())
    return db_.run("UPDATE usuarios SET sessao_geracao = COALESCE(sessao_geracao, 0) + 1 WHERE id = ?", {user.ID});
  // A repeated logout that meets a uniqueness constraint is ignored, not reported as an error.
  return db_.run("INSERT OR IGNORE INTO sessoes_encerradas (sessao, usuario_id) VALUES (?, ?)", {user.Sessao, user.ID});
}

std::string SessoesRepository::NovaSessao() { return random_token::hex(16); }
