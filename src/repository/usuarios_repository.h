#pragma once
// The usuarios table: people who sign in, their profiles and their passwords.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/usuario.h"

class UsuariosRepository {
 public:
  explicit UsuariosRepository(db::Database& db) : db_(db) {}

  // Every user ordered by id, without the password hash.
  Result<std::vector<Usuario>> GetUsuarios();
  Result<Usuario> GetUsuarioByID(std::int64_t id);
  Result<Usuario> GetUsuarioByUsername(const std::string& login);

  // The user whose login and password match. Every failure costs the same
  // bcrypt comparison, an unknown or inactive login included.
  Result<Usuario> Authenticate(const std::string& login, const std::string& senha);

  // Inserts (ID 0 or less) or updates the user; an empty senha keeps the
  // stored password of an existing user and is refused for a new one. A new
  // password (here or in ChangePassword) raises the user's session generation.
  Result<> SaveUsuario(const Usuario& user, const std::string& senha);
  Result<> ChangePassword(std::int64_t id, const std::string& atual, const std::string& nova);
  // Deleting an id that does not exist is not an error.
  Result<> DeleteUsuario(std::int64_t id);

  // Users whose profile is exactly "admin", active or not.
  Result<std::int64_t> CountAdmins();

 private:
  void forgetEndedSessions(std::int64_t id);
  db::Database& db_;
};
