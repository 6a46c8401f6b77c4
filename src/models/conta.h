#pragma once
// A cash box or bank account. Entries of a box flagged Administrador are hidden
// from ordinary users.
#include <cstdint>
#include <string>

struct Conta {
  std::int64_t CodigoContas = 0;
  std::string Descricao;
  bool Administrador = false;
};

// The keys the boxes page script reads back from the serialised record.
template <class Json>
void to_json(Json& j, const Conta& c) {
  j = Json{{"codigocontas", c.CodigoContas}, {"descricao", c.Descricao}, {"administrador", c.Administrador}};
}
