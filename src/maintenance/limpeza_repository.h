#pragma once
// Resetting the data in one stroke: a cleanup down to a minimal starting set,
// or a demonstration data set, each in the chosen language and each after a
// safety backup.
#include <string>

#include "core/result.h"
#include "db/database.h"
#include "models/limpeza.h"
#include "maintenance/backup_repository.h"

// The passwords of the accounts that both operations recreate, from the
// installation settings (never built in).
struct AccountPasswords {
  std::string admin;         // VARLO_ADMIN_PASSWORD
  std::string demoOperator;  // VARLO_DEMO_OPERATOR_PASSWORD
};

class LimpezaRepository {
 public:
  explicit LimpezaRepository(db::Database& db, AccountPasswords passwords = {})
      : db_(db), backup_(db), passwords_(std::move(passwords)) {}

  // Empties every business table and writes two cash boxes, thirteen
  // categories and the administrator in lang ("en", "es", else Portuguese).
  Result<ResultadoOperacaoLimpeza> ExecutarLimpeza(const std::string& lang);
  // Empties the same tables and writes the demonstration set in lang.
  Result<ResultadoOperacaoLimpeza> ExecutarCargaDemo(const std::string& lang);

  // The installation setting that the operation needs and lacks ("" when it
  // has what it needs). Both operations refuse to run without it, before
  // the safety backup, failing with ErrorKind::Unavailable.
  std::string MissingPasswordSetting(bool demo) const;

 private:
  Result<ResultadoOperacaoLimpeza> executar(bool demo, const std::string& lang);

  db::Database& db_;
  BackupRepository backup_;
  AccountPasswords passwords_;
};
