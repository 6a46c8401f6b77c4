#pragma once
// The balance panel of the main page: one row per cash box the user may see,
// and the count of overdue entries over those boxes.
#include <cstdint>
#include <string>
#include <vector>

// The figures of one box, or of the entries that name no known box.
struct SaldoCaixa {
  std::int64_t CodigoContas = 0;  // 0 on the row of entries without a known box
  std::string Descricao;
  bool SemCaixa = false;
  // Live entries moved up to the end of today.
  double EntradasHoje = 0, SaidasHoje = 0;
  // Live entries moved up to the end of the period (every live entry when the
  // period has no end).
  double EntradasPeriodo = 0, SaidasPeriodo = 0;
  // Live entries not yet cleared, whatever their dates.
  double AbertoEntradas = 0, AbertoSaidas = 0;
  // Live open entries whose due date is before today.
  std::int64_t Vencidos = 0;

  double saldoHoje() const { return EntradasHoje - SaidasHoje; }
  double saldoPeriodo() const { return EntradasPeriodo - SaidasPeriodo; }
};

struct SaldosCaixas {
  std::vector<SaldoCaixa> Caixas;  // boxes by code, then the row without a box when it has entries
  SaldoCaixa Total;
};

// The moments the panel measures up to: today's date (YYYY-MM-DD) and the
// end of the period as the ledger bounds it ("" when the period has no end).
struct SaldosCaixasDatas {
  std::string Hoje;
  std::string FimPeriodo;
};
