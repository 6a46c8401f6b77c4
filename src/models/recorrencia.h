#pragma once
// A recurring entry: the schedule from which the open entries it falls due
// are written ahead (table recorrencias).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

struct Recorrencia {
  std::int64_t CodigoRecorrencia = 0;
  std::string Historico;
  std::string NumeroDocumento;
  std::int64_t CodigoContas = 0;
  std::int64_t CodigoPlanoContas = 0;
  double Valor = 0;
  std::string Tipo = "S";           // "E" money in, "S" money out
  std::string Periodicidade = "M";  // "M" every month on Dia, "D" every Intervalo days
  std::int64_t Dia = 0;
  std::int64_t Intervalo = 0;
  std::string Inicio;  // YYYY-MM-DD
  std::string Fim;     // YYYY-MM-DD, empty for none
  bool Pausada = false;
  std::string Usuario;
  std::string DataCadastro;
  std::string DataAtualizacao;

  // Derived by the listing: the box's and category's names.
  std::string CaixaNome;
  std::string DescricaoPlano;
};

template <class Json>
void to_json(Json& j, const Recorrencia& r) {
  j = Json{{"codigorecorrencia", r.CodigoRecorrencia},
           {"historico", r.Historico},
           {"numerodocumento", r.NumeroDocumento},
           {"codigocontas", r.CodigoContas},
           {"codigoplanodecontas", r.CodigoPlanoContas},
           {"valor", r.Valor},
           {"tipo", r.Tipo},
           {"periodicidade", r.Periodicidade},
           {"dia", r.Dia},
           {"intervalo", r.Intervalo},
           {"inicio", r.Inicio},
           {"fim", r.Fim},
           {"pausada", r.Pausada},
           {"caixa_nome", r.CaixaNome},
           {"descricao_plano", r.DescricaoPlano}};
}
