#pragma once
// A category of the chart of accounts: its colour and mnemonic mark ledger
// rows, its type (D expense, R income) drives the income statement.
#include <cstdint>
#include <string>

struct PlanoDeContas {
  std::int64_t CodigoPlanoDeContas = 0;
  std::string Descricao;
  std::string Mnemonico;
  bool Mostrar = false;
  std::string Tipo;
  std::string CorFundo;
  bool Administrador = false;
};

template <class Json>
void to_json(Json& j, const PlanoDeContas& p) {
  j = Json{{"codigoplanodecontas", p.CodigoPlanoDeContas},
           {"descricao", p.Descricao},
           {"mnemonico", p.Mnemonico},
           {"mostrar", p.Mostrar},
           {"tipo", p.Tipo},
           {"corfundo", p.CorFundo},
           {"administrador", p.Administrador}};
}
