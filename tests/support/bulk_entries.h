#pragma once
// Many plain entries at once, for the tests that measure how a long ledger is
// handled: numbers from to to, alternating between cash boxes 1 and 2 and
// categories 1 and 2, over fifteen years of movement dates.
#include <fmt/core.h>

#include <string>

namespace testing_support {

inline std::string bulkEntriesSql(int from, int to) {
  return fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT {} UNION ALL SELECT i + 1 FROM n WHERE i < {})"
      " INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, numerodocumento,"
      " historico, valorentrada, valorsaida, dataocorrencia, confirmacao, usuario, datacadastro, excluido)"
      " SELECT i, 1 + i % 2, 1 + i % 2, printf('20%02d-%02d-%02d 00:00:00', 10 + i % 15, 1 + i % 12, 1 + i % 28),"
      " 'NF-' || i, 'Lançamento número ' || i, (i % 7) * 10.5, (i % 5) * 3.25, printf('2025-%02d-01', 1 + i % 12),"
      " i % 2, 'maria', '2024-01-01 10:00:00', 'N' FROM n",
      from, to);
}

}  // namespace testing_support
