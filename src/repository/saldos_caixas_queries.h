#pragma once
// The statement behind the balance panel, shared by its repository and the
// benchmark (which runs the same text through the bare library).
#include <string>

#include "db/sqlite.h"
#include "models/saldo_caixa.h"
#include "models/session_user.h"

namespace saldos_sql {

// One row per box code among the live entries the user may see: the code,
// income and expense up to today, income and expense up to the period's end,
// open income, open expense, and the number of overdue entries.
std::string porCaixa(bool admin);
// The rows of the kept totals the same sums come from: box code, up to today
// (0/1), up to the period's end, open, overdue, entries, income and expense
// in cents; the repository adds them up. Its arguments come from
// porCaixaKeptArgs.
std::string porCaixaKept(bool admin);
db::Params porCaixaKeptArgs(const SaldosCaixasDatas& datas);
db::Params porCaixaArgs(const SaldosCaixasDatas& datas);

// The rule for an overdue entry over the entries table (alias f), with one
// argument: today's date. Live entries only are handed to it.
std::string vencidoCondition();

}  // namespace saldos_sql
