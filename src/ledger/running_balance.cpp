/*
 * One accumulator visits the rows in turn, changing them in place.
 */
#include "ledger/running_balance.h"

void fillRunningBalance(std::vector<Fluxo>& itens, double saldoInicial) {
  RunningBalance balance(saldoInicial);
  for (auto& f : itens) balance.fill(f);
}
