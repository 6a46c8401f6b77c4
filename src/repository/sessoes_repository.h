#pragma once
// Which signed-in sessions are still open. A cookie's signature proves who
// signed in; this says whether that sign-in has since been ended: by logging
// out (that session only) or by a password change (every earlier session of
// the user, through the user's session generation).
#include <cstdint>
#include <string>

#include "core/result.h"
#include "db/database.h"
#include "models/session_user.h"

class SessoesRepository {
 public:
  explicit SessoesRepository(db::Database& db) : db_(db) {}

  // The user's current session generation (0 for a user never changed).
  Result<std::int64_t> Geracao(std::int64_t usuarioId);
  // True while the session's generation is the user's and it was not logged out.
  Result<bool> Aberta(const SessionUser& user);
  // Ends this one session for good. A cookie from before sessions had ids
  // cannot be told apart from the user's other such cookies: the user's
  // generation is raised instead, which ends them all.
  Result<> Encerrar(const SessionUser& user);

  // A new random session id (32 hexadecimal digits).
  static std::string NovaSessao();

 private:
  db::Database& db_;
};
