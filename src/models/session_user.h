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

  bool isAdmin() const { return Perfil == "admin"; }
};
