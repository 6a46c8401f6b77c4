#pragma once
#include <cstdint>
#include <string>

// The logged-in user, carried in the signed session cookie.
struct SessionUser {
  std::int64_t ID = 0;
  std::string Nome;
  std::string Usuario;
  std::string Perfil;
  std::string Lang;
  // The sign-in this cookie belongs to: a random id that logging out ends for
  // good, and the user's session generation at sign-in, which a password
  // change raises to end every older session. Empty/0 in older cookies.
  std::string Sessao;
  std::int64_t Geracao = 0;

  bool isAdmin() const { return Perfil == "admin"; }
};
