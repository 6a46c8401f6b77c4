#pragma once
// Entries of the cash-flow ledger: the filtered, sorted, paged listing with its
// totals and balances, and the writes of the entry form.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/fluxo.h"
#include "models/session_user.h"
#include "models/transferencia.h"
#include "repository/fluxo_filter.h"

// One answer of GetFluxos.
// Which entries a write may touch: administrators reach every box; ordinary
// users none of a box reserved to administrators, and they never move an
// entry into such a box.
enum class BoxScope { All, OpenOnly };
inline BoxScope boxScopeOf(const SessionUser& user) { return user.isAdmin() ? BoxScope::All : BoxScope::OpenOnly; }

struct PaginaFluxos {
  std::vector<Fluxo> Itens;   // the opening-balance row first when it applies, then the page rows
  Totais TotaisPagina;        // totals of the whole filtered set, and the page's starting balance
  Totais SaldoAnterior;       // Entradas, Saidas and Saldo before the movement period
  std::string QuerySQL;       // the page query without its LIMIT clause
};

class FluxoRepository {
 public:
  explicit FluxoRepository(db::Database& db) : db_(db) {}

  // The conditions of the listing, for the financial reports: they write their
  // own SELECT over "fluxo f", add " WHERE " + Joined when there are conditions,
  // and bind Args.
  WhereClause BuildWhereForReports(const FiltrosFluxo& filtros, const SessionUser& user) const {
    return buildWhereClause(false, filtros, user);
  }

  // The requested page (100 rows) of the filtered ledger. Fails only when the
  // page itself cannot be read; totals and balances that fail read as 0. The
  // totals, the opening balance (the live entries before PeriodoMovIni under the
  // same text, situation, box, category and profile rules), the page's starting
  // balance and the rows are read in one transaction: they always agree.
  Result<PaginaFluxos> GetFluxos(const FiltrosFluxo& filtros, const SessionUser& user);

  // Every row of the filtered listing in its order, without paging: the
  // opening-balance row first when the page shows one, each with its running
  // balance. onRow returns false to stop. One read transaction throughout, so
  // the rows and their balances are one consistent picture; nothing is kept.
  Result<> ForEachFluxo(const FiltrosFluxo& filtros, const SessionUser& user,
                        const std::function<bool(const Fluxo&)>& onRow);

  // The opening balance alone: sums of the live entries before PeriodoMovIni
  // (zero when it is not a date); zero when they cannot be read.
  Totais GetSaldoAnterior(const FiltrosFluxo& filtros, const SessionUser& user);

  // The entry with that number, table columns only; kind NotFound when no
  // entry has it.
  Result<Fluxo> GetFluxoByID(std::int64_t codigoFluxo);

  // Inserts when CodigoFluxo is 0 or less (writing the new number back), else
  // updates. keepObservacao leaves the stored notes of an updated entry as
  // they are, for forms that do not carry them.
  Result<> SaveFluxo(Fluxo& fluxo, const std::string& login, BoxScope scope, bool keepObservacao = false);

  Result<> ToggleConfirmacao(std::int64_t codigoFluxo, const std::string& login, BoxScope scope);
  Result<> SetConfirmacao(std::int64_t codigoFluxo, std::int64_t valor, const std::string& login, BoxScope scope);
  Result<> DeleteFluxo(std::int64_t codigoFluxo, const std::string& login, BoxScope scope);
  // In the open-boxes scope an entry the user may not see is NotFound, and
  // moving one into a reserved box is InvalidInput; nothing changes.
  // An ordinary user restores exactly the deleted entries his ledger shows him
  // (ownEntriesCondition), of the boxes he may see; otherwise nothing changes
  // (NotFound). Every write that matches no entry is NotFound.
  Result<> RestoreFluxo(std::int64_t codigoFluxo, const SessionUser& user);

  // Where an entry stands in the filtered, sorted listing: its 1-based row
  // number, or nullopt when the filter leaves it out.
  Result<std::optional<std::int64_t>> PositionInListing(const FiltrosFluxo& filtros, const SessionUser& user,
                                                        std::int64_t codigoFluxo);

  // Transfers and installment plans: several entries written in one
  // transaction, all or none.
  // The two sides of a transfer; answers the number of the money-out side
  // (the money-in side has the next number). Both boxes must exist and
  // differ, and in the open-boxes scope neither may be reserved.
  Result<std::int64_t> SaveTransferencia(const Transferencia& t, const std::string& login, BoxScope scope);
  // Inserts every entry of the plan, numbering them in order.
  Result<> SaveParcelas(std::vector<Fluxo>& parcelas, const std::string& login, BoxScope scope);

 private:
  db::Database& db_;
};
