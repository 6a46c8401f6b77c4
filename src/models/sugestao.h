#pragma once
// One suggestion of the entry form's autocomplete.
#include <cstdint>
#include <optional>
#include <string>

// The fields of the entry form that suggest earlier values.
enum class CampoSugestao { Historico, Documento, Plano };

struct Sugestao {
  std::string Texto;        // the description, document or category name
  std::int64_t Usos = 0;    // live entries of the box that use it
  // The category and amounts of the latest entry with this description (a
  // description's suggestion only), or the category suggested.
  std::int64_t CodigoPlano = 0;
  std::string Mnemonico;    // of a suggested category
  double ValorEntrada = 0;
  double ValorSaida = 0;
};

template <class Json>
void to_json(Json& j, const Sugestao& s) {
  j = Json{{"texto", s.Texto},       {"usos", s.Usos},           {"plano", s.CodigoPlano},
           {"mnemonico", s.Mnemonico}, {"valorentrada", s.ValorEntrada}, {"valorsaida", s.ValorSaida}};
}
