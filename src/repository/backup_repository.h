#pragma once
#include "db/database.h"

class BackupRepository {
 public:
  explicit BackupRepository(db::Database& db) : db_(db) {}

 private:
  db::Database& db_;
};
