/*
 * Reads and writes the user rows and checks passwords against their stored hashes. Single lookups
 * go through readOne and return the hash, which Authenticate and ChangePassword need, while the
 * full list has it removed. Both ways of setting a new password also raise the session generation,
 * which closes the user's earlier sessions, and then drop the records of ended ones.
 */
#include "repository/usuarios_repository.h"

#include <ctime>
#include <memory>

#include "core/clock.h"
#include "core/password.h"

namespace {

// One text for both an unknown login and a wrong password, so that the answer
// does not tell which logins exist.
constexpr const char* kInvalidCredentials = "usuário ou senha inválidos";
// readRow picks these columns by position, so the order here and its indexes 0 to 6 must change
// together.
constexpr const char* kColumns = "id, nome, usuario, senha, perfil, ativo, datacadastro";

// Reads the text as local time and gives nullopt for an empty or malformed one.
std::optional<std::chrono::system_clock::time_point> parseLocal(const std::string& text) {
  std::tm parts{};
  const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
  // strptime stops after the pattern and ignores what follows, so the end is checked too:
  // "2024-05-01 10:00:00Z" leaves a "Z" and is refused.
  if (!end || *end != '\0') return std::nullopt;
  // A negative value makes mktime work out whether daylight saving applied on that date; the 0
  // from the initialisation would claim it did not and could shift the result by an hour.
  parts.tm_isdst = -1;
  std::time_t secs = std::mktime(&parts);
  if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(secs);
}

Usuario readRow(db::Statement& st) {
  Usuario u;
  u.ID = st.getInt(0);
  u.Nome = st.getText(1);
  u.Usuario = st.getText(2);
  u.Senha = st.getText(3);
  u.Perfil = st.getText(4);
  u.Ativo = st.getInt(5);
  // An unreadable date leaves only this field empty; the user is still returned.
  u.DataCadastro = parseLocal(st.getText(6));
  return u;
}

// The one user that `where` selects, with its password hash.
Result<Usuario> readOne(db::Database& database, const std::string& where, const db::Params& params) {
  return database.withConnection([&](db::Connection& conn) -> Result<Usuario> {
    std::optional<Usuario> found;
    auto r = conn.query(std::string("SELECT ") + kColumns + " FROM usuarios WHERE " + where, params,
                        [&](db::Statement& st) {
                          found = readRow(st);
                          return false;
                        });
    // A failed query and a query without a match are told apart: the first keeps its own error,
    // the second becomes NotFound.
    if (!r) return std::unexpected(r.error());
    if (!found) return fail(ErrorKind::NotFound, "usuário não encontrado");
    return *found;
  });
}

}  // namespace

Result<std::vector<Usuario>> UsuariosRepository::GetUsuarios() {
  return db_.withConnection([&](db::Connection& conn) -> Result<std::vector<Usuario>> {
    std::vector<Usuario> out;
    auto r = conn.query(std::string("SELECT ") + kColumns + " FROM usuarios ORDER BY id", {}, [&](db::Statement& st) {
      out.push_back(readRow(st));
      // Cleared on the stored element, so no hash leaves with the list.
      out.back().Senha.clear();
      return true;
    });
    if (!r) return std::unexpected(r.error());
    return out;
  });
}

Result<Usuario> UsuariosRepository::GetUsuarioByID(std::int64_t id) { return readOne(db_, "id = ?", {id}); }

Result<Usuario> UsuariosRepository::GetUsuarioByUsername(const std::string& login) {
  return readOne(db_, "usuario = ?", {login});
}

Result<Usuario> UsuariosRepository::Authenticate(const std::string& login, const std::string& senha) {
  auto user = GetUsuarioByUsername(login);
  if (!user) {
    // An unknown login costs the same bcrypt work as a wrong password, so the
    // answer's timing does not tell which logins exist.
    static const std::string stand_in = password::hash("varlo: login desconhecido").value_or("");
    (void)password::matches(senha, stand_in);
    return fail(ErrorKind::InvalidInput, kInvalidCredentials);
  }
  // The comparison runs for an inactive account too: answering it sooner
  // would tell that the login exists but is disabled.
  const bool matches = password::matches(senha, user->Senha);
  if (!user->isActive()) return fail(ErrorKind::InvalidInput, "usuário inativo no sistema");
  if (!matches) return fail(ErrorKind::InvalidInput, kInvalidCredentials);
  return user;
}

Result<> UsuariosRepository::SaveUsuario(const Usuario& user, const std::string& senha) {
  std::string hash;
  // Checked before any hashing or writing, because an insert without a password would store an
  // empty hash.
  if (user.ID <= 0 && senha.empty()) return fail(ErrorKind::InvalidInput, "a senha é obrigatória para novos usuários");
  if (!senha.empty()) {
    // Hashing comes before the SQL, so if it fails the row is left as it was.
    auto h = password::hash(senha);
    if (!h) return std::unexpected(h.error());
    hash = std::move(*h);
  }
  // sessao_geracao is not set here; the statements that read it treat NULL as 0. The caller gets
  // only success or failure, not the new id.
  if (user.ID <= 0)
    return db_.run("INSERT INTO usuarios (nome, usuario, senha, perfil, ativo, datacadastro) VALUES (?, ?, ?, ?, ?, ?)",
                   {user.Nome, user.Usuario, hash, user.Perfil, user.Ativo, clock_text::now()});
  // hash is filled only when a new password was given. Password and generation change in one
  // statement, so neither can be stored without the other.
  if (!hash.empty()) {
    // A new password ends every session the user signed in with before.
    auto r = db_.run(
        "UPDATE usuarios SET nome = ?, usuario = ?, senha = ?, perfil = ?, ativo = ?, "
        "sessao_geracao = COALESCE(sessao_geracao, 0) + 1 WHERE id = ?",
        {user.Nome, user.Usuario, hash, user.Perfil, user.Ativo, user.ID});
    // Only after a successful update: while the generation is still the old one, these records are
    // what keeps logged-out sessions closed, and deleting them would reopen those sessions.
    if (r) forgetEndedSessions(user.ID);
    return r;
  }
  // Leaves senha and sessao_geracao out, so changing a name, for example, keeps both the password
  // and the open sessions.
  return db_.run("UPDATE usuarios SET nome = ?, usuario = ?, perfil = ?, ativo = ? WHERE id = ?",
                 {user.Nome, user.Usuario, user.Perfil, user.Ativo, user.ID});
}

Result<> UsuariosRepository::ChangePassword(std::int64_t id, const std::string& atual, const std::string& nova) {
  auto user = GetUsuarioByID(id);
  if (!user) return fail(ErrorKind::NotFound, "usuário não encontrado");
  // The present password is proved before the new one is looked at, so a caller who does not know
  // it learns only that.
  if (!password::matches(atual, user->Senha))
    return fail(ErrorKind::InvalidInput, "a senha atual informada está incorreta");
  if (nova.size() < 4) return fail(ErrorKind::InvalidInput, "a nova senha deve ter no mínimo 4 caracteres");
  auto hash = password::hash(nova);
  if (!hash) return std::unexpected(hash.error());
  // Same rule as in SaveUsuario: the NULL generation of a user never changed becomes 1, which no
  // longer equals the 0 held by that user's earlier sessions.
  auto r = db_.run("UPDATE usuarios SET senha = ?, sessao_geracao = COALESCE(sessao_geracao, 0) + 1 WHERE id = ?",
                   {*hash, id});
  if (r) forgetEndedSessions(id);
  return r;
}

Result<> UsuariosRepository::DeleteUsuario(std::int64_t id) { return db_.run("DELETE FROM usuarios WHERE id = ?", {id}); }

Result<std::int64_t> UsuariosRepository::CountAdmins() {
  auto users = GetUsuarios();
  if (!users) return std::unexpected(users.error());
  std::int64_t n = 0;
  // Counted here and not in SQL, so that isAdmin stays the one definition of an administrator.
  for (const auto& u : *users)
    if (u.isAdmin()) ++n;
  return n;
}

// Sessions logged out before the generation was raised are over anyway.
void UsuariosRepository::forgetEndedSessions(std::int64_t id) {
  (void)db_.run("DELETE FROM sessoes_encerradas WHERE usuario_id = ?", {id});
}
