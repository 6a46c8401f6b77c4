#pragma once
#include "db/database.h"

class FluxoRepository {
 public:
  explicit FluxoRepository(db::Database& db) : db_(db) {}

 private:
  db::Database& db_;
};
