#pragma once
// A movement of money from one cash box to another: written as two entries,
// money out of the source box and money in to the destination box, linked by
// fluxo.codigotransferencia (the number of the money-out side).
#include <cstdint>
#include <string>

struct Transferencia {
  std::int64_t CaixaOrigem = 0;
  std::int64_t CaixaDestino = 0;
  std::string Data;  // YYYY-MM-DD: movement and due date of both sides
  double Valor = 0;
  std::string Documento;
  std::string Historico;
  std::int64_t CodigoPlanoContas = 0;  // 0 for none
  std::int64_t Confirmacao = 0;
};
