#pragma once
// The balance after each row of a ledger page.
#include <vector>

#include "models/fluxo.h"

// The balance carried from row to row: the opening-balance row and deleted
// rows leave it unchanged, so the first row of a page continues exactly from
// the last row of the page before.
class RunningBalance {
 public:
  explicit RunningBalance(double start) : saldo_(start) {}
  // Moves the balance past the row and writes it into the row's SaldoLinha.
  void fill(Fluxo& f) {
    if (!f.IsSaldoRow && !f.isDeleted()) saldo_ += f.ValorEntrada - f.ValorSaida;
    f.SaldoLinha = saldo_;
  }

 private:
  double saldo_;
};

// Fills SaldoLinha in list order, starting from the page's SaldoInicial.
void fillRunningBalance(std::vector<Fluxo>& itens, double saldoInicial);
