/*
 * Holds a database reference, which must outlive it, and a backup repository over the same
 * database.
 */
#pragma once
#include "db/database.h"
#include "repository/backup_repository.h"

class LimpezaRepository {
 public:
  explicit LimpezaRepository(db::Database& db) : db_(db), backup_(db) {}

 private:
  db::Database& db_;
  BackupRepository backup_;
};
