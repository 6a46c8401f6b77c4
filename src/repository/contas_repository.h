#pragma once
#include "db/database.h"

class ContasRepository {
 public:
  explicit ContasRepository(db::Database& db) : db_(db) {}

 private:
  db::Database& db_;
};
