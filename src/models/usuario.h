#pragma once
// A person who signs in. Senha holds the bcrypt hash and never leaves the
// server: it is not part of the JSON form handed to pages.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"

struct Usuario {
  std::int64_t ID = 0;
  std::string Nome;
  std::string Usuario;  // login name, compared exactly
  std::string Senha;
  std::string Perfil;   // "admin" for administrators; anything else is an ordinary user
  std::int64_t Ativo = 1;
  // Empty when the stored text is not a date-time (reads as the zero time).
  std::optional<std::chrono::system_clock::time_point> DataCadastro;

  bool isAdmin() const { return Perfil == "admin"; }
  bool isActive() const { return Ativo == 1; }
};

// In field order when Json is nlohmann::ordered_json.
template <class Json>
void to_json(Json& j, const Usuario& u) {
  j = Json{{"id", u.ID},
           {"nome", u.Nome},
           {"usuario", u.Usuario},
           {"perfil", u.Perfil},
           {"ativo", u.Ativo},
           {"datacadastro", clock_text::rfc3339(u.DataCadastro)}};
}
