#pragma once
// Recurring entries: their schedules, the horizon setting, and the writing of
// the open entries they fall due.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/recorrencia.h"
#include "models/session_user.h"
#include "repository/fluxo_repository.h"

// The login stamped on the entries the schedules write: no person signs in
// with it, and the ledger shows who wrote each entry.
inline constexpr const char* kLoginRecorrencia = "sistema-recorrencia";

// Days ahead of today up to which the entries are written, unless the
// setting says otherwise; the setting is kept between these bounds.
inline constexpr std::int64_t kHorizontePadrao = 60;
inline constexpr std::int64_t kHorizonteMaximo = 3660;

struct GeracaoRecorrencias {
  std::int64_t Lancamentos = 0;  // entries written
  std::int64_t Recorrencias = 0; // schedules that wrote at least one
};

class RecorrenciasRepository {
 public:
  explicit RecorrenciasRepository(db::Database& db) : db_(db) {}

  // The schedules the user may see (ordinary users: those of boxes open to
  // them), with the names of their box and category.
  Result<std::vector<Recorrencia>> Listar(const SessionUser& user);

  // Inserts when CodigoRecorrencia is 0 or less (writing the number back),
  // else updates. The box must exist and be within scope, the category exist;
  // otherwise InvalidInput and nothing changes. An update of a schedule
  // outside scope is NotFound.
  Result<> Salvar(Recorrencia& r, const std::string& login, BoxScope scope);
  Result<> DefinirPausada(std::int64_t codigo, bool pausada, const std::string& login, BoxScope scope);
  // Removes the schedule; the entries it wrote stay in the ledger.
  Result<> Excluir(std::int64_t codigo, BoxScope scope);

  Result<std::int64_t> Horizonte();
  Result<> DefinirHorizonte(std::int64_t dias);

  // Writes every open entry that falls due from each active schedule's start
  // up to `hoje` plus the horizon and was never written before. Each date is
  // recorded in recorrencias_geradas in the same transaction as its entry, so
  // it is never written twice (not after a restart, a clock set back, nor
  // once its entry is deleted). One schedule that fails does not stop the
  // others; its error is returned after all have run.
  Result<GeracaoRecorrencias> Gerar(std::chrono::year_month_day hoje);

 private:
  db::Database& db_;
};

// Today's local date.
std::chrono::year_month_day hojeLocal();
