#pragma once
// The balance of each cash box for the main page's panel, by the ledger's
// own rules: deleted entries count as zero and ordinary users see nothing of
// the boxes reserved to administrators.
#include "core/result.h"
#include "db/database.h"
#include "models/fluxo.h"
#include "models/saldo_caixa.h"
#include "models/session_user.h"

class SaldosCaixasRepository {
 public:
  explicit SaldosCaixasRepository(db::Database& db) : db_(db) {}

  // Every box the user may see (zero figures for a box without entries), the
  // row of entries that name no known box when there are any, and the total.
  // The boxes and the sums are read in one transaction.
  Result<SaldosCaixas> GetSaldos(const SaldosCaixasDatas& datas, const SessionUser& user);

 private:
  db::Database& db_;
};

// Where the ledger's filter ends its movement period: its end date, or for a
// date shortcut without dates the day the shortcut ends on; "" when the
// period is open-ended.
std::string fimDoPeriodo(const FiltrosFluxo& filtros, const std::string& hoje);
